// uAccountsRules.cpp — provider presets, port rules and the connection-test worker.
#include "uAccountsRules.h"

#include <atomic>

#include "platform/thread/Worker.h"
#include "uMailNet.h"

// The providers' published server names.
const TProviderPreset ProviderPresets[ProviderPresetCount] = {
    {"Gmail", "imap.gmail.com", 993, "smtp.gmail.com", secSTARTTLS, 587, true, "google", false},
    {"Outlook.com / Hotmail", "outlook.office365.com", 993, "smtp-mail.outlook.com", secSTARTTLS, 587, false,
     "microsoft", true},
    {"Microsoft 365", "outlook.office365.com", 993, "smtp.office365.com", secSTARTTLS, 587, false, "microsoft", true},
    {"Yahoo", "imap.mail.yahoo.com", 993, "smtp.mail.yahoo.com", secSSL, 465, false, nullptr, false},
    {"iCloud", "imap.mail.me.com", 993, "smtp.mail.me.com", secSTARTTLS, 587, false, nullptr, false},
    {"GMX", "imap.gmx.net", 993, "mail.gmx.net", secSTARTTLS, 587, false, nullptr, false},
};

// STARTTLS gets the same port as no security at all, since such a session starts in plain text on
// the ordinary port and is upgraded there: IMAP gives 143 for both, and 993 for secSSL alone.
std::string DefaultInPort(TInProtocol Proto, TSecurity Sec) {
  if (Proto == ipPOP3) return Sec == secSSL ? "995" : "110";
  return Sec == secSSL ? "993" : "143";
}

std::string DefaultSmtpPort(TSecurity Sec) {
  switch (Sec) {
    case secSSL: return "465";
    case secSTARTTLS: return "587";
    default: return "25";
  }
}

int32_t PortFromText(const std::string& S, int32_t Fallback) {
  const std::string T = Trim(S);
  // The length limit keeps V at 99999 or less, so the sum below cannot overflow. It counts leading
  // zeros too: "00993" gives 993, but "000993" gives Fallback.
  if (T.empty() || T.size() > 5) return Fallback;
  int32_t V = 0;
  for (char C : T) {
    if (C < '0' || C > '9') return Fallback;
    V = V * 10 + (C - '0');
  }
  return V >= 1 && V <= 65535 ? V : Fallback;
}

TAccount NewAccountRecord(int32_t Count, const std::string& Name) {
  TAccount A;
  A.Name = Name;
  // Cycles through label colours 1 to 6: Count 0 takes 1, Count 5 takes 6, and Count 6 starts
  // again at 1.
  A.Color = LabelColor(Count % 6 + 1);
  A.InProto = ipIMAP;
  A.InPort = 993;
  A.InSecurity = secSSL;
  A.SmtpPort = 587;
  A.SmtpSecurity = secSTARTTLS;
  A.SmtpAuth = true;
  A.SaveSentOnServer = true;
  A.PopLeaveOnServer = true;
  A.Enabled = true;
  A.SortOrder = Count;
  return A;
}

std::string EmailDomain(const std::string& Email) {
  const size_t At = Email.find('@');
  return At == std::string::npos ? std::string() : Email.substr(At + 1);
}

namespace {

std::atomic<int32_t> RunningTests{0};

// Both tests one after the other, as a user would try them; the result goes back through OnTerminate.
class TConnTestThread : public TWorkerThread {
public:
  TConnTestThread(const TAccount& A, std::function<void(const TConnTestResult&)> Done)
      : FAcc(A), FDone(std::move(Done)) {
    // Counted on construction, before the thread starts, so WaitForConnectionTests cannot miss a
    // test that is still starting up. The destructor gives the count back, also when Start failed.
    ++RunningTests;
    OnTerminate = [this] { FDone(FResult); };
  }
  ~TConnTestThread() override { --RunningTests; }

protected:
  void Execute() override {
    // The outgoing test runs even when the incoming one failed, so the user gets both verdicts at
    // once.
    FResult.InOK = TestIncoming(FAcc, FResult.InMsg);
    FResult.OutOK = TestSMTP(FAcc, FResult.OutMsg);
  }

private:
  TAccount FAcc;
  std::function<void(const TConnTestResult&)> FDone;
  TConnTestResult FResult;
};

}  // namespace

bool StartConnectionTest(const TAccount& A, std::function<void(const TConnTestResult&)> Done) {
  auto* T = new TConnTestThread(A, std::move(Done));
  T->FreeOnTerminate = true;
  if (T->Start()) return true;
  // The thread never ran, so FreeOnTerminate cannot free it; deleting it here also lowers
  // RunningTests again.
  delete T;
  return false;
}

int32_t RunningConnectionTests() { return RunningTests; }

// Call it on the user-interface thread: the loop has to keep delivering the workers' synchronized
// calls, Done among them, for the count to reach zero.
void WaitForConnectionTests() {
  while (RunningTests > 0) CheckSynchronize(20);
}
