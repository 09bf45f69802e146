// platform/net/SmtpClient.h — a blocking SMTP submission client (EHLO, STARTTLS, AUTH, DATA).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/net/MailClient.h"

class TSmtpClient : public TMailClient {
public:
  size_t MaxLineLength = 64u << 10;
  static constexpr size_t MaxReplyLines = 1000;  // one reply (EHLO lists a few dozen at most)

  // Connects (TLS as set), EHLO (HELO for old servers), STARTTLS for AutoTls followed by a
  // second EHLO, then AUTH PLAIN or LOGIN only when UserName is set; with UseOAuth always
  // AUTH OAUTHBEARER or XOAUTH2.
  bool Login();
  bool Logout();  // QUIT
  // MAIL FROM, with SIZE when the server offers it and Size > 0.
  bool MailFrom(const std::string& Address, int64_t Size);
  bool MailTo(const std::string& Address);
  // DATA with the lines; each ends with CR LF, lines starting with "." get a second one.
  // A bare CR or LF inside a line is sent as a line break of its own, so no line can end the
  // data early.
  bool MailData(const std::vector<std::string>& Lines);

  int ResultCode = 0;  // the three-digit code of the last reply, 0 when none arrived
  // EHLO keywords and their parameters, upper-cased ("SIZE 52428800", "AUTH PLAIN LOGIN").
  const std::vector<std::string>& EsmtpCapabilities() const { return FEsmtp; }
  bool HasExtension(const std::string& Keyword) const;
  // The keywords of a collected EHLO reply (its lines after the greeting line), upper-cased.
  static std::vector<std::string> ParseEhloAnswer(const std::vector<std::string>& Reply);

  // The name we introduce ourselves with: the host's FQDN, else our address as a literal.
  std::string HeloName() const;
  // Usable inside "<...>": no CR, LF, NUL, "<", ">" or blank.
  static bool IsSafeAddress(const std::string& Address);
  // The DATA body of Lines, dot-stuffed, ending in the terminating ".".
  static std::string DataBody(const std::vector<std::string>& Lines);

private:
  bool ReadReply();                     // one reply, all its lines into FullResult
  bool Send(const std::string& Line);   // one command, then its reply
  bool Ehlo();
  bool Authenticate();
  bool AuthenticateOAuth();
  std::string ExtensionParams(const std::string& Keyword) const;

  std::vector<std::string> FEsmtp;
};
