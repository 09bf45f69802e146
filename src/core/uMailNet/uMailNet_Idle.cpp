// uMailNet_Idle.cpp — push: one folder of an IMAP account watched with IDLE on a connection of
// its own, reconnecting after a pause that grows while the server stays away.
#include <algorithm>
#include <thread>

#include "platform/sys/Ascii.h"
#include "uLang.h"
#include "uMailNet.h"

namespace {

using TClock = std::chrono::steady_clock;

// Lines an IDLE brings that say the folder changed: new or gone messages, changed flags.
bool IsChange(const std::string& Line) {
  if (StartsNoCase(Line, "* VANISHED ")) return true;
  if (Line.size() < 3 || Line.compare(0, 2, "* ") != 0 || !std::isdigit(static_cast<unsigned char>(Line[2])))
    return false;
  const size_t Sp = Line.find(' ', 2);
  if (Sp == std::string::npos) return false;
  const std::string What = Line.substr(Sp + 1);
  return EqualsNoCase(What, "EXISTS") || EqualsNoCase(What, "EXPUNGE") || StartsNoCase(What, "FETCH ");
}

bool AnyChange(const std::vector<std::string>& Answer) {
  const std::vector<bool> Lit = LiteralItems(Answer);
  for (size_t I = 0; I < Answer.size(); ++I)
    if (!Lit[I] && IsChange(Answer[I])) return true;
  return false;
}

// The longest line and literal an IDLE's announcements may bring; more ends the connection.
constexpr size_t MaxIdleLine = 64u << 10;
constexpr size_t MaxIdleLiteral = 1u << 20;

}  // namespace

TIdleThread::TIdleThread(const TAccount& Acc, const std::string& Path, int32_t TimeoutSec)
    : FAcc(Acc), FPath(Path), FTimeout(TimeoutSec) {}

void TIdleThread::Execute() {
  struct TMarkDone {
    std::atomic<bool>& D;
    ~TMarkDone() { D = true; }
  } Mark{FDone};
  std::chrono::milliseconds Backoff = Timings.BackoffFirst;
  while (!Terminated()) {
    ++FAttempts;
    FWorked = false;
    std::string Why;
    try {
      std::unique_ptr<TTovanImap> Imap = NewIMAP(FAcc, FTimeout);
      if (!Imap->HasCapability("IDLE")) {
        FUnsupported = true;
        Imap->Logout();
        Report(false, TR("de server biedt geen IDLE aan"));
        return;
      }
      if (!Imap->SelectFolder(FPath)) {
        Why = FailureReason(*Imap);
      } else {
        const TEnd End = Watch(*Imap);
        if (End == idStopped) {
          Imap->Logout();  // with the short wait Watch set
          return;
        }
        Why = End == idRefused ? TR("de server weigerde IDLE") + ": " + FailureReason(*Imap) : FailureReason(*Imap);
      }
    } catch (const std::exception& E) {
      Why = E.what();
    }
    if (Terminated()) return;
    if (FWorked) Backoff = Timings.BackoffFirst;
    Report(false, Why);
    if (!Pause(Backoff)) return;
    Backoff = std::min(Backoff * 2, Timings.BackoffMax);
  }
}

TIdleThread::TEnd TIdleThread::Watch(TTovanImap& Imap) {
  struct TIdlingUntilEnd {
    std::atomic<bool>& I;
    ~TIdlingUntilEnd() { I = false; }
  } Idling{FIdling};
  TTlsSocket& Sock = Imap.Sock();
  bool Changed = false;
  TClock::time_point FirstChange{}, LastChange{};
  auto Mark = [&](TClock::time_point Now) {
    if (!Changed) FirstChange = Now;
    Changed = true;
    LastChange = Now;
  };
  for (;;) {
    const std::string Tag = Imap.SendCommand("IDLE");
    if (Tag.empty()) return idLost;
    // Announcements may come before the continuation; a tagged answer instead refuses IDLE. A
    // server that never sends "+" runs into the read's time-out.
    for (;;) {
      std::string Line;
      if (!Sock.ReadLine(Line, MaxIdleLine)) return idLost;
      if (!Line.empty() && Line[0] == '+') break;
      if (Line.compare(0, Tag.size() + 1, Tag + " ") == 0) {
        Imap.ResultString = Line;
        return idRefused;
      }
      if (IsChange(Line)) Mark(TClock::now());
    }
    FWorked = true;
    FIdling = true;
    Report(true, {});
    const TClock::time_point Began = TClock::now();
    TClock::time_point Heard = Began;
    bool Ended = false;  // the server ended the IDLE itself
    for (;;) {
      if (Terminated()) {
        Sock.SetTimeout(1000);  // the end of a watch is not kept waiting by a slow server
        if (Sock.SendBytes("DONE\r\n")) Imap.ReadTagged(Tag);
        return idStopped;
      }
      const TClock::time_point Now = TClock::now();
      if (Changed && (Now - LastChange >= Timings.SettleTime || Now - FirstChange >= Timings.MaxSettle)) {
        Changed = false;
        Notify();
      }
      if (Now - Began >= Timings.ReissueAfter || Now - Heard >= Timings.QuietProbe) break;
      if (!Sock.WaitReadable(Changed ? 20 : 100)) continue;
      std::string Line;
      if (!Sock.ReadLine(Line, MaxIdleLine)) return idLost;
      Heard = TClock::now();
      const int64_t Literal = TImapClient::LiteralSize(Line);
      if (Literal >= 0) {
        std::string Skipped;
        if (static_cast<uint64_t>(Literal) > MaxIdleLiteral || !Sock.ReadBytes(static_cast<size_t>(Literal), Skipped))
          return idLost;
      }
      if (StartsNoCase(Line, "* BYE")) return idLost;
      if (IsChange(Line)) Mark(Heard);
      if (Line.compare(0, Tag.size() + 1, Tag + " ") == 0) {
        Ended = true;
        break;
      }
    }
    // Ends the IDLE (re-issued, or quiet too long): the tagged answer and a NOOP show the
    // connection still lives.
    if (!Ended && (!Sock.SendBytes("DONE\r\n") || Imap.ReadTagged(Tag).empty())) return idLost;
    if (AnyChange(Imap.FullResult)) Mark(TClock::now());
    if (Imap.Command("NOOP") != "OK") return idLost;
    if (AnyChange(Imap.FullResult)) Mark(TClock::now());
  }
}

void TIdleThread::Notify() {
  if (Terminated()) return;
  ++FChanges;
  Synchronize([this] {
    if (OnChange) OnChange(FAcc.ID, FPath);
  });
}

void TIdleThread::Report(bool Up, const std::string& Why) {
  if (Terminated()) return;
  if (FReportedUp.has_value() && *FReportedUp == Up) return;
  FReportedUp = Up;
  FWhy = Why;
  Synchronize([this, Up] {
    if (OnState) OnState(Up, FWhy);
  });
}

bool TIdleThread::Pause(std::chrono::milliseconds T) {
  const TClock::time_point Until = TClock::now() + T;
  while (!Terminated() && TClock::now() < Until)
    std::this_thread::sleep_for(std::min<TClock::duration>(std::chrono::milliseconds(50), Until - TClock::now()));
  return !Terminated();
}
