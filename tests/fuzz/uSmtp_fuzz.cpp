// Fuzz target for a hostile SMTP server: greeting, EHLO (HELO) and its capabilities, STARTTLS,
// AUTH PLAIN or LOGIN with its continuations, multi-line replies, MAIL, RCPT, DATA and QUIT.
// Option bits: 1 STARTTLS wanted, 2 TLS from the start, 4 log in.
#include "FuzzPeer.h"
#include "platform/net/SmtpClient.h"

using namespace fuzzpeer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const TInput In = ReadInput(Data, Size);
  (void)TSmtpClient::ParseEhloAnswer(Lines(In.Server));
  TSmtpClient C;
  C.AutoTls = In.Options & 1;
  C.FullTls = In.Options & 2;
  if (In.Options & 4) {
    C.UserName = "user";
    C.Password = "secret";
  }
  Attach(C, In);
  const bool In_ = C.Login();
  Require(C.EsmtpCapabilities().size() <= TSmtpClient::MaxReplyLines);
  Require(C.ResultCode == 0 || (C.ResultCode >= 0 && C.ResultCode <= 999));
  if (!In_) return 0;
  if (C.MailFrom("a@example.org", 120) && C.MailTo("b@example.org")) C.MailData({"Subject: x", "", ".", "body"});
  Require(C.FullResult.size() <= TSmtpClient::MaxReplyLines);
  RequireKeptAtMost(C, In.Server.size());
  C.Logout();
  return 0;
}
