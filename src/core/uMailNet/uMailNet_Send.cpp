// uMailNet_Send.cpp — sending one message through SMTP on a worker thread, with its copy in the
// server's Sent folder, and the outgoing-server test.
#include "uLang.h"
#include "uMailNet.h"

namespace {

// The last reply line as the server sent it; the socket's error where no reply came.
std::string Reply(const TSmtpClient& C) {
  if (!C.ResultString.empty()) return C.ResultString;
  const std::string E = SockErr(&C);
  return E.empty() ? E : E.substr(1);
}

// An address as it may appear in an error text: control characters shown as "?".
std::string Shown(const std::string& Addr) {
  std::string S = Addr;
  for (char& C : S)
    if (static_cast<unsigned char>(C) < 0x20 || C == 0x7F) C = '?';
  return S;
}

bool EnvelopeAddressOk(const std::string& Addr) { return !Addr.empty() && TSmtpClient::IsSafeAddress(Addr); }

}  // namespace

TSendThread::TSendThread(const TAccount& Acc, std::vector<std::string> Lines, std::vector<std::string> Rcpt,
                         const std::string& AppendFolder, int32_t Timeout)
    : FAcc(Acc), FLines(std::move(Lines)), FRcpt(std::move(Rcpt)), FAppendFolder(AppendFolder), FTimeout(Timeout) {}

void TSendThread::Execute() {
  FOK = false;
  try {
    Deliver();
  } catch (const std::exception& E) {
    FError = E.what();
  }
  if (FOK) FileSentCopy();
  if (OnDone) Synchronize([this] { OnDone(this); });
}

void TSendThread::Deliver() {
  // Addresses that could end the command line early are refused before anything goes out.
  if (!EnvelopeAddressOk(FAcc.Email))
    throw EMailNetError(TR("Afzender geweigerd: ") + TR("Ongeldig adres") + " (" + Shown(FAcc.Email) + ")");
  for (const auto& R : FRcpt)
    if (!EnvelopeAddressOk(R)) throw EMailNetError(TR("Ontvanger geweigerd (") + Shown(R) + "): " + TR("Ongeldig adres"));

  std::unique_ptr<TSmtpClient> C = NewSMTP(FAcc, FTimeout);
  TLogoutOnExit<TSmtpClient> Quit{C.get()};  // a failing QUIT says nothing about the message
  int64_t Size = 0;
  for (const auto& L : FLines) Size += static_cast<int64_t>(L.size()) + 2;
  if (!C->MailFrom(FAcc.Email, Size)) throw EMailNetError(TR("Afzender geweigerd: ") + Reply(*C));
  for (const auto& R : FRcpt)
    if (!C->MailTo(R)) throw EMailNetError(TR("Ontvanger geweigerd (") + R + "): " + Reply(*C));
  if (!C->MailData(FLines)) throw EMailNetError(TR("Verzenden mislukt: ") + Reply(*C));
  // Accepted DATA is a sent message, whatever QUIT brings: reporting a failure now would make
  // the user send it twice.
  FOK = true;
}

void TSendThread::FileSentCopy() {
  if (FAppendFolder.empty() || FAcc.InProto != ipIMAP || !FAcc.SaveSentOnServer) return;
  try {
    std::unique_ptr<TTovanImap> Imap = NewIMAP(FAcc, FTimeout);
    Imap->AppendEx(FAppendFolder, "\\Seen", "", FLines);
    Imap->Logout();
  } catch (const std::exception&) {
    // The message went out; a missing copy in Sent does not make the send a failure.
  }
}

bool TestSMTP(const TAccount& A, std::string& Msg) {
  try {
    NewSMTP(A, 15)->Logout();
    Msg = TR("Uitgaande server: OK");
    return true;
  } catch (const std::exception& E) {
    Msg = E.what();
    return false;
  }
}
