// platform/net/SmtpClient.cpp — SMTP (RFC 5321) with STARTTLS (RFC 3207), AUTH (RFC 4954), SIZE.
#include "platform/net/SmtpClient.h"

#include <unistd.h>

#include <cctype>

#include "platform/net/Sasl.h"
#include "platform/sys/Ascii.h"

namespace {

// Runs an SMTP submission session: Login connects, reads the greeting, sends EHLO, upgrades to TLS
// if asked and signs in; then MailFrom, MailTo for each recipient and MailData send one message.
// Send writes a command and ReadReply stores the answer in FullResult, ResultString and
// ResultCode. Send returns true for any well-formed reply, a refusal included, so its callers test
// ResultCode as well. Ehlo fills FEsmtp, from which the sign-in and the SIZE parameter are
// decided.
bool IsDnsName(const std::string& S) {
  if (S.empty() || S.find('.') == std::string::npos || S.front() == '.' || S.back() == '.') return false;
  for (char C : S)
    if (!std::isalnum(static_cast<unsigned char>(C)) && C != '-' && C != '.') return false;
  return true;
}

void AppendStuffedLine(std::string& Out, const char* Begin, const char* End) {
  // The first test keeps an empty line from being read past its end. A line ".b" goes out as
  // "..b", so a line of one dot cannot pass for the end of the data.
  if (Begin != End && *Begin == '.') Out += '.';
  Out.append(Begin, End);
  Out += "\r\n";
}

}  // namespace

bool TSmtpClient::IsSafeAddress(const std::string& Address) {
  // The length 7 keeps the NUL and what follows it in the set. An empty address passes, which lets
  // MailFrom send the null sender "<>"; MailTo rejects it by itself.
  return Address.find_first_of(std::string("\r\n\0<> \t", 7)) == std::string::npos;
}

std::string TSmtpClient::DataBody(const std::vector<std::string>& Lines) {
  std::string Out;
  for (const auto& L : Lines) {
    const char* P = L.data();
    const char* End = P + L.size();
    const char* Start = P;
    for (; P != End; ++P) {
      if (*P != '\r' && *P != '\n') continue;
      AppendStuffedLine(Out, Start, P);
      // CR LF counts as one break. "a", CR, LF, ".b" in one item gives the lines "a" and "..b";
      // without this step an empty line would appear between them.
      if (*P == '\r' && P + 1 != End && P[1] == '\n') ++P;
      Start = P + 1;
    }
    // Sends what follows the last break, or the whole item if it has none. An empty item gives an
    // empty line.
    AppendStuffedLine(Out, Start, End);
  }
  Out += ".\r\n";
  return Out;
}

bool TSmtpClient::HasExtension(const std::string& Keyword) const {
  // The blank after the keyword in the comparison below makes "SIZE" match "SIZE 1000" but not
  // "SIZEX".
  const std::string K = UpperAscii(Keyword);
  for (const auto& E : FEsmtp)
    if (E == K || E.compare(0, K.size() + 1, K + " ") == 0) return true;
  return false;
}

std::string TSmtpClient::ExtensionParams(const std::string& Keyword) const {
  const std::string K = UpperAscii(Keyword);
  // The blanks put around the parameters let callers search for whole words: " PLAIN " is found in
  // " PLAIN LOGIN " but not in " XPLAIN ". A keyword without parameters gives an empty string, as
  // a missing one does.
  for (const auto& E : FEsmtp)
    if (E.compare(0, K.size() + 1, K + " ") == 0) return " " + E.substr(K.size() + 1) + " ";
  return {};
}

std::string TSmtpClient::HeloName() const {
  char Buf[256] = {};
  // The last byte of Buf is kept out of the call and stays zero, so a name that fills the buffer
  // is still terminated. A host name without a dot fails IsDnsName and the address is used.
  if (gethostname(Buf, sizeof Buf - 1) == 0 && IsDnsName(Buf)) return Buf;
  std::string Addr = FSock.LocalAddress();
  if (Addr.empty()) return "[127.0.0.1]";
  return Addr.find(':') != std::string::npos ? "[IPv6:" + Addr + "]" : "[" + Addr + "]";
}

bool TSmtpClient::ReadReply() {
  FullResult.clear();
  ResultString.clear();
  ResultCode = 0;
  for (;;) {
    std::string Line;
    if (!FSock.ReadLine(Line, MaxLineLength)) {
      FullResult.clear();
      return false;
    }
    if (FullResult.size() >= MaxReplyLines) {
      FullResult.clear();
      return Fail("The server's reply passed " + std::to_string(MaxReplyLines) + " lines", seTooLarge);
    }
    FullResult.push_back(Line);
    if (Line.size() < 3 || !std::isdigit(static_cast<unsigned char>(Line[0])) ||
        !std::isdigit(static_cast<unsigned char>(Line[1])) || !std::isdigit(static_cast<unsigned char>(Line[2])))
      return Fail("The server's answer is not SMTP: " + Line.substr(0, 200));
    // "250-SIZE" announces more lines, while "250 OK" or a bare "250" ends the reply. The codes of
    // the earlier lines are not compared; the last line's code counts.
    if (Line.size() > 3 && Line[3] == '-') continue;
    ResultString = Line;
    // The digit checks above guarantee three digits, so stoi cannot throw here.
    ResultCode = std::stoi(Line.substr(0, 3));
    return true;
  }
}

bool TSmtpClient::Send(const std::string& Line) {
  if (!FSock.Connected()) {
    FullResult.clear();
    ResultString.clear();
    ResultCode = 0;
    if (FSock.LastError() == 0) FSock.Fail(seNotConnected, "Not connected to the server");
    return false;
  }
  if (HasLineBreakOrNul(Line)) return Fail("A command may not contain a line break", seBadArgument);
  return FSock.SendBytes(Line + "\r\n") && ReadReply();
}

bool TSmtpClient::Ehlo() {
  // The old list is dropped first, so what was announced before STARTTLS does not carry over into
  // the TLS session.
  FEsmtp.clear();
  const std::string Name = HeloName();
  if (Send("EHLO " + Name) && ResultCode == 250) {
    FEsmtp = ParseEhloAnswer(FullResult);
    return true;
  }
  // EHLO was refused but the connection lives, so HELO is tried. FEsmtp stays empty then, and no
  // extension or AUTH mechanism will be found.
  if (!FSock.Connected()) return false;
  return Send("HELO " + Name) && ResultCode == 250;
}

std::vector<std::string> TSmtpClient::ParseEhloAnswer(const std::vector<std::string>& Reply) {
  std::vector<std::string> Out;
  // Starts at 1 because the first line holds the server's greeting, not a keyword.
  for (size_t I = 1; I < Reply.size(); ++I) {
    // Skips the code and its separator: "250-SIZE 1000" becomes "SIZE 1000". A line of four
    // characters or fewer gives an empty entry.
    std::string K = UpperAscii(Reply[I].substr(Reply[I].size() > 4 ? 4 : Reply[I].size()));
    // Old servers write "AUTH=PLAIN LOGIN"; read it as "AUTH PLAIN LOGIN".
    if (K.compare(0, 5, "AUTH=") == 0) K[4] = ' ';
    Out.push_back(K);
  }
  return Out;
}

bool TSmtpClient::Authenticate() {
  if (HasLineBreakOrNul(UserName) || HasLineBreakOrNul(Password))
    return Fail("The user name or password holds a line break or NUL character", seBadCredentials);
  const std::string Mechs = ExtensionParams("AUTH");
  if (Mechs.find(" PLAIN ") != std::string::npos) {
    std::string Token = Base64Encode(std::string(1, '\0') + UserName + std::string(1, '\0') + Password);
    return Send("AUTH PLAIN " + Token) && ResultCode == 235;
  }
  if (Mechs.find(" LOGIN ") != std::string::npos) {
    // Each 334 asks for the next item, the user name first and then the password; any other code
    // stops the exchange before the next one is sent.
    return Send("AUTH LOGIN") && ResultCode == 334 && Send(Base64Encode(UserName)) && ResultCode == 334 &&
           Send(Base64Encode(Password)) && ResultCode == 235;
  }
  return Fail(Mechs.empty() ? "The server offers no authentication on this connection"
                            : "The server offers neither AUTH PLAIN nor AUTH LOGIN",
              seNoAuthMethod);
}

// AUTH with the access token (RFC 4954 allows the long initial response on the command line).
// A 334 error challenge carries the server's reason; the answer to it ends the exchange.
bool TSmtpClient::AuthenticateOAuth() {
  if (!CheckOAuthReady()) return false;
  const std::string Mechs = ExtensionParams("AUTH");
  const std::string Mech = ChooseOAuthMechanism(Mechs.find(" OAUTHBEARER ") != std::string::npos,
                                                Mechs.find(" XOAUTH2 ") != std::string::npos, OAuthMechanism);
  if (Mech.empty())
    return Fail(OAuthMechanism.empty() ? "The server offers no OAuth sign-in (AUTH OAUTHBEARER or XOAUTH2)"
                                       : "The server does not offer AUTH " + OAuthMechanism,
                seNoAuthMethod);
  if (!Send("AUTH " + Mech + " " + OAuthInitialResponse(Mech, UserName, TargetHost, FPort, AccessToken))) return false;
  if (ResultCode == 235) return true;
  std::string Reason;
  if (ResultCode == 334) {
    // Decoded before the acknowledgement goes out, since Send overwrites both ResultString and
    // ResultCode.
    Reason = OAuthChallengeReason(ResultString.size() > 4 ? ResultString.substr(4) : std::string());
    if (!Send(OAuthErrorAck(Mech))) return false;
  }
  // The code tested here is that of the last reply, after the acknowledgement if there was one.
  // Another failure without a challenge, such as 454, leaves TokenRefusal empty, so it does not
  // look like a bad token.
  if (ResultCode == 535 || !Reason.empty()) NoteTokenRefused(Reason.empty() ? ResultString : Reason);
  return false;
}

bool TSmtpClient::Login() {
  FEsmtp.clear();
  ResultCode = 0;
  if (!OpenConnection("25", "465")) return false;
  if (!ReadReply()) return false;
  if (ResultCode != 220) {
    FSock.Close();
    return false;
  }
  if (!Ehlo()) return false;
  if (AutoTls && !FSock.IsTls()) {
    if (!HasExtension("STARTTLS"))
      return Fail("The server does not offer STARTTLS; the connection is not continued without encryption", seNoEncryption);
    if (!Send("STARTTLS")) return false;
    if (ResultCode != 220) {
      std::string Reply = ResultString;
      return Fail("The server refused STARTTLS: " + Reply, seNoEncryption);
    }
    // EHLO is sent again because the server may announce other extensions inside TLS; the sign-in
    // below reads AUTH from this second list.
    if (!UpgradeToTls() || !Ehlo()) return false;
  }
  if (UseOAuth) return AuthenticateOAuth();
  if (UserName.empty()) return true;
  return Authenticate();
}

bool TSmtpClient::Logout() {
  bool Ok = FSock.Connected() && Send("QUIT") && ResultCode == 221;
  FSock.Close();
  return Ok;
}

bool TSmtpClient::MailFrom(const std::string& Address, int64_t Size) {
  if (!IsSafeAddress(Address)) return Fail("The sender address holds characters SMTP cannot carry", seBadArgument);
  std::string Line = "MAIL FROM:<" + Address + ">";
  // SIZE goes out only to a server that announced it, as one without the extension may reject the
  // parameter.
  if (Size > 0 && HasExtension("SIZE")) Line += " SIZE=" + std::to_string(Size);
  return Send(Line) && ResultCode == 250;
}

bool TSmtpClient::MailTo(const std::string& Address) {
  if (Address.empty() || !IsSafeAddress(Address))
    return Fail("The recipient address holds characters SMTP cannot carry", seBadArgument);
  // 251 also means accepted: the user is not local and the server will forward the message.
  return Send("RCPT TO:<" + Address + ">") && (ResultCode == 250 || ResultCode == 251);
}

bool TSmtpClient::MailData(const std::vector<std::string>& Lines) {
  // The body has to wait for 354; after any other reply the server would read the message lines as
  // commands.
  if (!Send("DATA") || ResultCode != 354) return false;
  // DataBody carries its own line ends and closing dot, so it goes straight to the socket; Send
  // would refuse the line breaks. The 250 that follows is the server's acceptance of the whole
  // message.
  return FSock.SendBytes(DataBody(Lines)) && ReadReply() && ResultCode == 250;
}
