// Push_test.cpp — the IDLE watcher and tovanmail-cli watch against the fixture's Dovecot, through
// a relay that can take the server away and bring it back, and against scripted peers for an
// IDLE refused, never begun, or flooded with announcements.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <csignal>
#include <mutex>
#include <thread>

#include "FakeServer.h"
#include "MailNetSupport.h"
#include "uLang.h"

namespace {

using std::chrono::milliseconds;

// A loopback relay to a server port that can go away (every connection dropped, new ones
// refused) and come back on the same port.
class TRelay {
public:
  // The socket is bound and listening before the pump thread starts, so Port() is valid as soon as
  // construction ends. Port 0 lets the kernel pick a free one.
  explicit TRelay(int Target) : FTarget(Target) {
    Listen(0);
    FThread = std::thread([this] { Pump(); });
  }
  ~TRelay() {
    // The order matters: the flag ends the pump loop, which wakes at least every 20 ms, and after
    // the join no other thread uses the descriptors, so Drop runs here without FLock.
    FStop = true;
    FThread.join();
    Drop();
  }
  int Port() const { return FPort; }
  void Down() {
    std::lock_guard<std::mutex> G(FLock);
    Drop();
  }
  void Up() {
    std::lock_guard<std::mutex> G(FLock);
    // Binding FPort again, not 0, keeps the port that clients were configured with.
    Listen(FPort);
  }

private:
  void Listen(int Port) {
    FListen = socket(AF_INET, SOCK_STREAM, 0);
    int On = 1;
    // Connections closed by Drop can linger in TIME_WAIT; without this option the bind that Up
    // makes on the same port could be refused.
    setsockopt(FListen, SOL_SOCKET, SO_REUSEADDR, &On, sizeof On);
    sockaddr_in A{};
    A.sin_family = AF_INET;
    A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    A.sin_port = htons(static_cast<uint16_t>(Port));
    bind(FListen, reinterpret_cast<sockaddr*>(&A), sizeof A);
    listen(FListen, 16);
    socklen_t L = sizeof A;
    // Reads back the port actually bound, which is the only way to learn it when Port was 0.
    getsockname(FListen, reinterpret_cast<sockaddr*>(&A), &L);
    FPort = ntohs(A.sin_port);
  }
  void Drop() {
    if (FListen >= 0) close(FListen);
    // -1 keeps the listener out of the pump's poll set and lets Drop run twice, as it does when
    // the destructor follows Down.
    FListen = -1;
    for (auto [C, S] : FPairs) {
      close(C);
      close(S);
    }
    FPairs.clear();
  }
  void Pump() {
    while (!FStop) {
      std::vector<pollfd> P;
      {
        // The descriptors are copied under the lock but polled without it, so Down and Up need not
        // wait for a poll to time out.
        std::lock_guard<std::mutex> G(FLock);
        if (FListen >= 0) P.push_back({FListen, POLLIN, 0});
        for (auto [C, S] : FPairs) {
          P.push_back({C, POLLIN, 0});
          P.push_back({S, POLLIN, 0});
        }
      }
      // After Down there is nothing to poll; the short sleep stops the loop from spinning until
      // Up.
      if (P.empty()) {
        std::this_thread::sleep_for(milliseconds(20));
        continue;
      }
      if (poll(P.data(), P.size(), 20) <= 0) continue;
      std::lock_guard<std::mutex> G(FLock);
      for (const pollfd& Q : P) {
        if (!(Q.revents & (POLLIN | POLLHUP | POLLERR))) continue;
        if (Q.fd == FListen) {
          const int C = accept(FListen, nullptr, nullptr);
          const int S = socket(AF_INET, SOCK_STREAM, 0);
          sockaddr_in A{};
          A.sin_family = AF_INET;
          A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
          A.sin_port = htons(static_cast<uint16_t>(FTarget));
          if (C >= 0 && connect(S, reinterpret_cast<sockaddr*>(&A), sizeof A) == 0) FPairs.emplace_back(C, S);
          continue;
        }
        // The pair is looked up afresh for each event: if the client's end closed it earlier in
        // this round, the server's entry in P finds no match and is passed over.
        for (size_t I = 0; I < FPairs.size(); ++I) {
          auto [C, S] = FPairs[I];
          if (Q.fd != C && Q.fd != S) continue;
          char Buf[65536];
          // One read per event is enough: whatever exceeds the buffer stays readable and the next
          // poll reports it again.
          const ssize_t N = read(Q.fd, Buf, sizeof Buf);
          // End of stream, an error or a short write ends the whole pair; closing both sockets
          // passes a disconnect on to the other side.
          if (N <= 0 || write(Q.fd == C ? S : C, Buf, static_cast<size_t>(N)) != N) {
            close(C);
            close(S);
            FPairs.erase(FPairs.begin() + static_cast<long>(I));
          }
          break;
        }
      }
    }
  }
  int FTarget, FPort = 0, FListen = -1;
  // Client socket first, server socket second. FLock guards this list and FListen once the pump
  // runs.
  std::vector<std::pair<int, int>> FPairs;
  std::mutex FLock;
  std::atomic<bool> FStop{false};
  std::thread FThread;
};

// A watcher with its events counted on this (the user-interface) thread.
struct TWatch {
  std::unique_ptr<TIdleThread> T;
  int Changes = 0, Ups = 0, Downs = 0;
  std::string LastWhy;
  TWatch(const TAccount& A, const std::string& Path, int TimeoutSec, const TIdleThread::TTimings& Timings)
      : T(std::make_unique<TIdleThread>(A, Path, TimeoutSec)) {
    // The unique_ptr owns the thread object, and the destructor and Attempts() still need it after
    // the thread's code has ended.
    T->FreeOnTerminate = false;
    T->Timings = Timings;
    T->OnChange = [this](int32_t, const std::string&) { ++Changes; };
    T->OnState = [this](bool Up, const std::string& Why) {
      ++(Up ? Ups : Downs);
      LastWhy = Why;
    };
    // Started last, so the thread cannot run with default timings or without its callbacks.
    T->Start();
  }
  ~TWatch() {
    // The callbacks capture this, so the thread has to be finished before the counters and LastWhy
    // are destroyed.
    T->Terminate();
    T->WaitFor();
  }
  // Runs the watcher's steps until Pred holds, for up to Ms.
  bool Until(const std::function<bool()>& Pred, int Ms) {
    const auto End = std::chrono::steady_clock::now() + milliseconds(Ms);
    // Pred is tested before the deadline, so a condition met during the final CheckSynchronize
    // still counts as success.
    while (!Pred()) {
      if (std::chrono::steady_clock::now() >= End) return false;
      CheckSynchronize(20);
    }
    return true;
  }
  // Unlike a plain sleep, this keeps delivering events for the whole time, so unwanted ones get
  // counted too.
  void For(int Ms) { Until([] { return false; }, Ms); }
};

TIdleThread::TTimings Fast() {
  TIdleThread::TTimings T;
  T.SettleTime = milliseconds(150);
  T.MaxSettle = milliseconds(1500);
  T.BackoffFirst = milliseconds(100);
  return T;
}

std::string Mail(const std::string& Subject) {
  return TestMessage(Subject, Subject + "@push.test", DaysAgo(0));
}

}  // namespace

class Push : public MailNetTest {};

TEST_F(Push, ServerGoneAndBackIsReconnectedWithGrowingPausesAndChangesStillArrive) {
  if (S["TOVAN_IMAP_EXTENSIONS"] == "off") GTEST_SKIP() << "the fixture's Dovecot offers no IDLE in this mode";
  auto C = Login("idle1");
  ASSERT_TRUE(C->AppendEx("INBOX", "", "", {Mail("first")}));
  TRelay Relay(std::stoi(S["TOVAN_IMAP_PORT"]));
  TAccount A = Account("idle1");
  // Only the watched account goes through the relay. C was logged in before the relay existed, so
  // it stays connected through the outage.
  A.InPort = Relay.Port();
  DB->SaveAccount(A);
  TWatch W(A, "INBOX", 5, Fast());
  ASSERT_TRUE(W.Until([&] { return W.Ups == 1; }, 10000)) << W.LastWhy;

  // Delivery and expunge by another client are each announced once they settle.
  ASSERT_TRUE(C->AppendEx("INBOX", "", "", {Mail("second")}));
  EXPECT_TRUE(W.Until([&] { return W.Changes == 1; }, 5000));
  ASSERT_TRUE(C->SelectFolder("INBOX"));
  ASSERT_TRUE(C->UIDStore("1", "+FLAGS.SILENT (\\Deleted)"));
  ASSERT_TRUE(C->Expunge());
  EXPECT_TRUE(W.Until([&] { return W.Changes == 2; }, 5000));

  // The server goes away for 3 s: the pauses double from 0.1 s (0.1, 0.2, 0.4, 0.8, 1.6), so a
  // handful of attempts, and the loss is reported once.
  const int Before = W.T->Attempts();
  Relay.Down();
  W.For(3000);
  const int During = W.T->Attempts() - Before;
  // With failures that return at once, retries fall near 0.1, 0.3, 0.7 and 1.5 s, and the next
  // near 3.1 s: about four in the window, with slack on both sides.
  EXPECT_GE(During, 3);
  EXPECT_LE(During, 6) << "no busy loop";
  EXPECT_EQ(W.Downs, 1);
  Relay.Up();
  // The doubled pause may still be running when the server returns, so the wait is much longer
  // than one reconnect.
  ASSERT_TRUE(W.Until([&] { return W.Ups == 2; }, 8000)) << W.LastWhy;
  ASSERT_TRUE(C->AppendEx("INBOX", "", "", {Mail("third")}));
  EXPECT_TRUE(W.Until([&] { return W.Changes == 3; }, 5000));
  C->Logout();

  // The folder runs the announcements start leave every message once.
  auto R = RunSync({A}, 0, true, smFolder, A.ID, "INBOX");
  // The second run meets a store that already holds the messages; inserting them again would raise
  // the counts below above 1.
  R = RunSync({A}, 0, true, smFolder, A.ID, "INBOX");
  EXPECT_TRUE(R.Errors.empty()) << R.Errors[0];
  EXPECT_EQ(Count("subject='second'"), 1);
  EXPECT_EQ(Count("subject='third'"), 1);
  // It was expunged before any run, so it never reached the store.
  EXPECT_EQ(Count("subject='first'"), 0);
}

TEST_F(Push, WatchCliPrintsEachDeliveredMessageOnceAndEndsCleanlyOnASignal) {
  SeedNewInbox("watch1", {Mail("before")});
  const std::string Cli = BinaryDir() + "/tovanmail-cli";
  const std::string Db = Dir.File("watch.db");
  const std::vector<std::string> Env = {"HOME=" + Home.Path(), "XDG_DATA_HOME=" + Home.Path() + "/data",
                                        "XDG_CONFIG_HOME=" + Home.Path() + "/config", "XDG_RUNTIME_DIR=" + Home.Path(),
                                        "DBUS_SESSION_BUS_ADDRESS=", "SSL_CERT_FILE=" + S["TOVAN_CA_FILE"]};
  ASSERT_EQ(RunProgram(Cli, {"account", "add", Db, "--name", "Werk", "--email", "watch1@tovan.test", "--proto",
                             "imap", "--in-host", "localhost", "--in-port", S["TOVAN_IMAP_PORT"], "--in-security",
                             "starttls", "--in-user", "watch1"},
                       Env, 30000, "pw-watch1\n\n")
                .ExitCode,
            0);
  auto C = Login("watch1");
  int Serial = 0;
  for (int Sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(Sig);
    const std::string Out = Dir.File("watch.out"), Err = Dir.File("watch.err");
    TBackgroundProgram P(Cli, {"watch", Db}, Env, Out, Err);
    auto Has = [&](const std::string& File, const std::string& Text) {
      return ReadFile(File).find(Text) != std::string::npos;
    };
    const bool Extensions = S["TOVAN_IMAP_EXTENSIONS"] != "off";
    // Waiting for IDLE before the append makes sure the new message is announced by push and not
    // picked up by the starting synchronisation.
    if (Extensions) ASSERT_TRUE(WaitUntil([&] { return Has(Err, "push active"); }, 15000)) << ReadFile(Err);
    // Checked in the first pass only: the second uses the same database, where this message is
    // already stored.
    if (Sig == SIGTERM) EXPECT_TRUE(WaitUntil([&] { return Has(Out, "Werk\tINBOX\t1\tbefore\n"); }, 15000)) << ReadFile(Out);
    // Serial runs on across both passes, giving "pushed 1" and "pushed 2", so a search cannot
    // match the other pass's message.
    const std::string Subject = "pushed " + std::to_string(++Serial);
    ASSERT_TRUE(C->AppendEx("INBOX", "", "", {Mail(Subject)}));
    if (Extensions) {
      ASSERT_TRUE(WaitUntil([&] { return Has(Out, "\t" + Subject + "\n"); }, 10000)) << ReadFile(Out) << ReadFile(Err);
      EXPECT_NE(ReadFile(Out).find("Werk\tINBOX\t"), std::string::npos) << ReadFile(Out);
      // Nothing is printed twice, also not after further announcements settle.
      std::this_thread::sleep_for(milliseconds(800));
      const std::string All = ReadFile(Out);
      // The first and last occurrence coincide only if the subject was printed once; its presence
      // was established above.
      EXPECT_EQ(All.find(Subject), All.rfind(Subject)) << All;
    } else {
      // Without IDLE the test expects the reason on the error output, and does not require the
      // appended message to be printed.
      EXPECT_TRUE(WaitUntil([&] { return Has(Err, "push interrupted: " + TR("de server biedt geen IDLE aan")); }, 15000))
          << ReadFile(Err);
    }
    P.Signal(Sig);
    EXPECT_EQ(P.Wait(10000), 0) << ReadFile(Err);
    EXPECT_TRUE(Has(Err, "tovanmail-cli watch: stopped")) << ReadFile(Err);
  }
  C->Logout();
}

// Scripted peers: the login with IDLE offered, the SELECT, then Then.
std::vector<TFakeStep> IdlePeer(std::vector<TFakeStep> Then) {
  // Each Expect takes one client command. The last one takes the command after SELECT, so Then
  // begins with the reply to IDLE.
  std::vector<TFakeStep> S = {Send("* OK ready\r\n"), Expect(), Send("* CAPABILITY IMAP4rev1 IDLE\r\n$TAG OK done\r\n"),
                              Expect(), Send("$TAG OK [CAPABILITY IMAP4rev1 IDLE] in\r\n"), Expect(),
                              Send("* 1 EXISTS\r\n* OK [UIDVALIDITY 7] v\r\n$TAG OK selected\r\n"), Expect()};
  S.insert(S.end(), Then.begin(), Then.end());
  return S;
}

std::vector<TFakeStep> Storm() {
  std::vector<TFakeStep> S = {Send("+ idling\r\n")};
  for (int Chunk = 0; Chunk < 10; ++Chunk) {
    std::string Lines;
    // The counts rise without a gap from the 1 that SELECT reported: chunk 0 announces 2 to 1001,
    // chunk 9 ends at 10001, so every line claims new mail.
    for (int I = 1; I <= 1000; ++I) Lines += "* " + std::to_string(Chunk * 1000 + I + 1) + " EXISTS\r\n";
    S.push_back(Send(Lines));
    // The 100 ms gaps are shorter than the 150 ms SettleTime, and the flood of about 1 s stays
    // under the 1.5 s MaxSettle, so a single change is expected.
    S.push_back(Pause(100));
  }
  // Keeps the connection open after the flood; a disconnect would count as a loss.
  S.push_back(Hold());
  return S;
}

class PushPeer : public SyncStoreTest {};

TEST_F(PushPeer, RefusedSilentAndFloodedIdle) {
  struct {
    const char* Name;
    std::vector<TFakeStep> Then;
    int Changes;
    std::string Why;  // part of the reported reason; empty: IDLE stays up
  } Cases[] = {
      {"IDLE answered with NO", {Send("$TAG NO not now\r\n")}, 0, TR("de server weigerde IDLE") + ": NO not now"},
      {"no continuation ever", {Hold()}, 0, TR("de server antwoordde niet op tijd")},
      {"10 000 EXISTS in a second", Storm(), 1, ""},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Declared before the TWatch, so the watcher's thread is stopped before its server is
    // destroyed.
    TFakeServer Server(IdlePeer(C.Then));
    TAccount A;
    A.Name = "Scripted";
    A.InProto = ipIMAP;
    A.InHost = "127.0.0.1";
    A.InPort = std::stoi(Server.Port());
    A.InUser = "u";
    A.InPass = "p";
    A.Enabled = true;
    TIdleThread::TTimings T = Fast();
    T.BackoffFirst = milliseconds(300);
    TWatch W(A, "INBOX", 1, T);
    // Waits the full 3 s in every case, leaving time for a surplus change or a repeated loss
    // report to show up.
    W.For(3000);
    EXPECT_EQ(W.Changes, C.Changes);
    if (C.Why.empty()) {
      EXPECT_EQ(W.Ups, 1);
      EXPECT_EQ(W.Downs, 0);
    } else {
      EXPECT_EQ(W.Downs, 1) << "reported once, not per attempt";
      EXPECT_NE(W.LastWhy.find(C.Why), std::string::npos) << W.LastWhy;
      // Pauses of 0.3, 0.6 and 1.2 s after the first attempt (and, silent, its 1 s wait).
      EXPECT_LE(W.T->Attempts(), 4);
    }
  }
}
