// FakeServer.cpp — one accepted connection, one script, every wait bounded.
#include "FakeServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/ssl.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

#include "TestSupport.h"
#include "platform/sys/Ascii.h"

namespace {
// Plays a list of steps to one client on a loopback socket from a background thread, while the
// test drives the client on its own thread. The constructor listens and starts the thread; Serve
// accepts, walks the steps, then frees the TLS objects and closes the connection. Bytes from the
// client pass through ReadMore into FPending, where lines and request bodies are cut off and
// recorded in FReceived under FLock. The bound here holds for one wait, not for a whole script. A
// test that needs the finished record calls Join before Received.
constexpr int WaitMs = 10000;

// A time-out (0) and a poll error (-1) both count as not readable. A hang-up counts as readable,
// so the read that follows is what finds the end.
bool WaitReadable(int Fd, int Ms) {
  pollfd P{Fd, POLLIN, 0};
  return ::poll(&P, 1, Ms) > 0;
}

}  // namespace

TFakeStep Send(const std::string& Text) { return {TFakeStep::skSend, Text, 0}; }
TFakeStep Expect() { return {TFakeStep::skExpect, {}, 0}; }
TFakeStep ReadRequest() { return {TFakeStep::skRequest, {}, 0}; }
TFakeStep Pause(int Ms) { return {TFakeStep::skPause, {}, Ms}; }
TFakeStep CloseConnection() { return {TFakeStep::skClose, {}, 0}; }
TFakeStep Hold() { return {TFakeStep::skHold, {}, 0}; }
TFakeStep StartTls(const std::string& CertDir) { return {TFakeStep::skStartTls, CertDir, 0}; }

void MakeTestCertificates(const std::string& Dir) {
  // With bash -c the first argument after the command text becomes $0 and the next $1, so both
  // paths arrive as arguments and need no escaping inside the command.
  auto R = RunProgram("/bin/bash", {"-c", ". \"$0/lib.sh\" && make_test_ca \"$1\"", TOVAN_SERVER_SCRIPTS, Dir});
  if (R.ExitCode != 0) throw std::runtime_error("making test certificates failed: " + R.Err);
}

void TFakeServer::SendAll(int Fd, const std::string& Data) {
  if (FSsl) {
    SSL_write(FSsl, Data.data(), static_cast<int>(Data.size()));
    return;
  }
  size_t Done = 0;
  while (Done < Data.size()) {
    // MSG_NOSIGNAL turns a write to a departed client into an error; SIGPIPE would end the test
    // process.
    ssize_t N = ::send(Fd, Data.data() + Done, Data.size() - Done, MSG_NOSIGNAL);
    if (N <= 0) return;
    Done += static_cast<size_t>(N);
  }
}

bool TFakeServer::ReadMore(int Fd) {
  char Buf[65536];
  if (FSsl) {
    // Bytes already decrypted inside the SSL object no longer show on the socket, so poll would
    // wait for them in vain.
    if (SSL_pending(FSsl) == 0 && !WaitReadable(Fd, WaitMs)) return false;
    int N = SSL_read(FSsl, Buf, sizeof Buf);
    if (N <= 0) return false;
    FPending.append(Buf, static_cast<size_t>(N));
    return true;
  }
  if (!WaitReadable(Fd, WaitMs)) return false;
  ssize_t N = ::recv(Fd, Buf, sizeof Buf, 0);
  if (N <= 0) return false;
  FPending.append(Buf, static_cast<size_t>(N));
  return true;
}

bool TFakeServer::BeginTls(int Fd, const std::string& CertDir) {
  // Plain text still buffered must not be read as if it had come through TLS.
  FPending.clear();
  FCtx = SSL_CTX_new(TLS_server_method());
  // After a failure FCtx and perhaps FSsl stay set; the script stops and the end of Serve frees
  // them.
  if (!FCtx || SSL_CTX_use_certificate_chain_file(FCtx, (CertDir + "/server.pem").c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(FCtx, (CertDir + "/server.key").c_str(), SSL_FILETYPE_PEM) != 1)
    return false;
  timeval Tv{WaitMs / 1000, 0};  // the handshake blocks; bound it
  setsockopt(Fd, SOL_SOCKET, SO_RCVTIMEO, &Tv, sizeof Tv);
  FSsl = SSL_new(FCtx);
  SSL_set_fd(FSsl, Fd);
  return SSL_accept(FSsl) == 1;
}

TFakeServer::TFakeServer(std::vector<TFakeStep> Script) : FScript(std::move(Script)) {
  FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in A{};
  A.sin_family = AF_INET;
  A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  A.sin_port = 0;
  if (FListen < 0 || ::bind(FListen, reinterpret_cast<sockaddr*>(&A), sizeof A) != 0 || ::listen(FListen, 4) != 0)
    throw std::runtime_error("fake server cannot listen");
  socklen_t Len = sizeof A;
  getsockname(FListen, reinterpret_cast<sockaddr*>(&A), &Len);
  FPort = ntohs(A.sin_port);
  // Started last, because Serve uses the listening socket at once.
  FThread = std::thread([this] { Serve(); });
}

TFakeServer::~TFakeServer() {
  // Cuts short the wait for a client and a Hold step; other waits run to their own bound. The
  // thread must end before FListen is closed.
  FStop = true;
  Join();
  if (FListen >= 0) ::close(FListen);
}

void TFakeServer::Join() {
  if (FThread.joinable()) FThread.join();
}

std::vector<std::string> TFakeServer::Received() {
  std::lock_guard<std::mutex> L(FLock);
  return FReceived;
}

bool TFakeServer::ReceivedContains(const std::string& Needle) {
  for (const auto& R : Received())
    if (R.find(Needle) != std::string::npos) return true;
  return false;
}

bool TFakeServer::ReadLine(int Fd, std::string& Line) {
  for (;;) {
    size_t Nl = FPending.find('\n');
    if (Nl != std::string::npos) {
      Line = FPending.substr(0, Nl + 1);
      FPending.erase(0, Nl + 1);
      return true;
    }
    if (!ReadMore(Fd)) return false;
  }
}

void TFakeServer::Serve() {
  for (int Waited = 0; !WaitReadable(FListen, 100); Waited += 100)
    if (FStop || Waited >= WaitMs) return;
  int Fd = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
  if (Fd < 0) return;
  std::vector<std::string> Tags = {"*"};  // of the lines received, the last at the back
  for (const auto& Step : FScript) {
    bool Stop = false;
    switch (Step.Kind) {
      case TFakeStep::skSend: {
        std::string Out = Step.Text;
        // The numbered keys go first, as "$TAG" is also the start of "$TAG-1". With Tags = {*,
        // T0001, T0002}, "$TAG-1" gives Tags[3-1-1], T0001, and "$TAG-3" falls back to "*".
        for (size_t Back = 9; Back > 0; --Back) {
          const std::string Key = "$TAG-" + std::to_string(Back);
          const std::string Tag = Back < Tags.size() ? Tags[Tags.size() - 1 - Back] : "*";
          for (size_t P; (P = Out.find(Key)) != std::string::npos;) Out.replace(P, Key.size(), Tag);
        }
        for (size_t P; (P = Out.find("$TAG")) != std::string::npos;) Out.replace(P, 4, Tags.back());
        SendAll(Fd, Out);
        break;
      }
      case TFakeStep::skExpect: {
        std::string Line;
        if (!ReadLine(Fd, Line)) {
          Stop = true;
          break;
        }
        // A line without a space, such as a literal's, becomes a tag as a whole, line break
        // included.
        Tags.push_back(Line.substr(0, Line.find(' ')));
        std::lock_guard<std::mutex> L(FLock);
        FReceived.push_back(Line);
        break;
      }
      case TFakeStep::skRequest: {
        std::string Request, Line;
        size_t Length = 0;
        while (ReadLine(Fd, Line)) {
          Request += Line;
          if (StartsNoCase(Line, "Content-Length:")) Length = std::stoul(Line.substr(15));
          if (Line == "\r\n" || Line == "\n") break;
        }
        // Part of the body may have arrived with the head; only the rest is waited for. If the
        // client stops early, what came is recorded.
        while (FPending.size() < Length && ReadMore(Fd)) {
        }
        Request += FPending.substr(0, Length);
        FPending.erase(0, Length);
        std::lock_guard<std::mutex> L(FLock);
        FReceived.push_back(Request);
        break;
      }
      case TFakeStep::skPause:
        std::this_thread::sleep_for(std::chrono::milliseconds(Step.Ms));
        break;
      case TFakeStep::skClose:
        Stop = true;
        break;
      case TFakeStep::skStartTls:
        Stop = !BeginTls(Fd, Step.Text);
        break;
      case TFakeStep::skHold: {
        // Until the client closes (read gives 0) or the bound passes.
        auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(WaitMs);
        // Waits in slices of 100 ms to notice FStop. Bytes arriving here go to FPending and are
        // not recorded.
        while (!FStop && std::chrono::steady_clock::now() < End) {
          if (!WaitReadable(Fd, 100)) continue;
          if (!ReadMore(Fd)) break;
        }
        break;
      }
    }
    if (Stop) break;
  }
  if (FSsl) {
    SSL_shutdown(FSsl);
    SSL_free(FSsl);
    FSsl = nullptr;
  }
  if (FCtx) SSL_CTX_free(FCtx);
  FCtx = nullptr;
  ::close(Fd);
}
