// platform/net/Pop3Client.cpp — POP3 (RFC 1939) with UIDL, STLS (RFC 2595) and AUTH PLAIN (RFC 5034).
#include "platform/net/Pop3Client.h"

#include <charconv>
#include <cstdint>

#include "platform/net/Sasl.h"
#include "platform/sys/Ascii.h"

namespace {


// Runs a POP3 session over the shared socket: Login opens the connection, reads the greeting,
// upgrades to TLS if asked and signs in, and the message commands follow. Simple sends one command
// and reads one status line; MultiLine builds on it and collects lines up to the lone dot. Both
// report through ResultString and FullResult, which the next command clears, so a caller has to
// take what it needs first. A false result covers a refusal as well as a lost connection, and
// Connected() tells the two apart.
bool IsOk(const std::string& Line) { return Line.compare(0, 3, "+OK") == 0; }

}  // namespace

std::string TPop3Client::Unstuff(const std::string& Line) {
  // "..a" becomes ".a", while ".a" and a lone "." stay as they are.
  return Line.size() > 1 && Line[0] == '.' && Line[1] == '.' ? Line.substr(1) : Line;
}

bool TPop3Client::ReadStatus() {
  std::string Line;
  if (!FSock.ReadLine(Line, MaxLineLength)) return false;
  ResultString = Line;
  return IsOk(Line);
}

bool TPop3Client::Simple(const std::string& Line) {
  FullResult.clear();
  ResultString.clear();
  BeginResponse();
  if (!FSock.Connected()) {
    // An error already recorded stays, since it says why the connection was lost; the general one
    // is set just when there is none.
    if (FSock.LastError() == 0) FSock.Fail(seNotConnected, "Not connected to the server");
    return false;
  }
  if (HasLineBreakOrNul(Line)) return Fail("A command may not contain a line break", seBadArgument);
  return FSock.SendBytes(Line + "\r\n") && ReadStatus();
}

bool TPop3Client::MultiLine(const std::string& Line) {
  if (!Simple(Line)) return false;
  const std::string Status = ResultString;
  size_t Total = 0;
  for (;;) {
    std::string L;
    if (!FSock.ReadLine(L, MaxLineLength)) {
      if (FSock.LastError() == seClosed)
        FSock.Fail(seClosed, "The server closed the connection before the end of its answer");
      FullResult.clear();
      ResultString.clear();
      return false;
    }
    // The end mark is tested on the raw line, before Unstuff. A text line of one dot arrives as
    // ".." and so does not end the answer, but is stored as ".".
    if (L == ".") break;
    if (!CountResponse(L.size())) {
      FullResult.clear();
      return false;
    }
    // The 2 stands for the line's CR LF, so a line of 70 characters counts as 72 towards
    // MaxMessageSize.
    Total += L.size() + 2;
    if (Total > MaxMessageSize) {
      FullResult.clear();
      return Fail("The server's answer is larger than the " + std::to_string(MaxMessageSize) +
                  " bytes this program accepts", seTooLarge);
    }
    FullResult.push_back(Unstuff(L));
  }
  ResultString = Status;
  return true;
}

// AUTH with the access token (RFC 5034). The response goes on the command line when the line
// stays within 255 octets, else after the server's empty challenge. A challenge after the
// response is the error challenge: it carries the server's reason, and the answer to it ends
// the exchange.
bool TPop3Client::AuthenticateOAuth() {
  if (!CheckOAuthReady()) return false;
  bool Bearer = false, XOAuth2 = false;
  // A refused CAPA on a live connection leaves both flags false, so the choice below comes back
  // empty and sign-in ends with seNoAuthMethod.
  if (MultiLine("CAPA")) {
    for (const auto& L : FullResult)
      if (StartsNoCase(L, "SASL "))
        for (const auto& W : SplitWords(L.substr(5))) {
          Bearer = Bearer || UpperAscii(W) == "OAUTHBEARER";
          XOAuth2 = XOAuth2 || UpperAscii(W) == "XOAUTH2";
        }
  } else if (!FSock.Connected()) {
    return false;
  }
  const std::string Mech = ChooseOAuthMechanism(Bearer, XOAuth2, OAuthMechanism);
  if (Mech.empty())
    return Fail(OAuthMechanism.empty() ? "The server offers no OAuth sign-in (SASL OAUTHBEARER or XOAUTH2 in CAPA)"
                                       : "The server does not offer SASL " + OAuthMechanism,
                seNoAuthMethod);
  const std::string Response = OAuthInitialResponse(Mech, UserName, TargetHost, FPort, AccessToken);
  const std::string WithResponse = "AUTH " + Mech + " " + Response;
  // The 2 is the CR LF: a command of 253 characters still goes out in one line, one of 254 is
  // split. In the split form Simple is expected to return false, because the bare "+" that asks
  // for the response is not "+OK"; the test of the first character then tells it from "-ERR".
  bool Ok = WithResponse.size() + 2 <= 255 ? Simple(WithResponse)
                                           : !Simple("AUTH " + Mech) && ResultString.compare(0, 1, "+") == 0 &&
                                                 Simple(Response);
  if (Ok) return true;
  if (!FSock.Connected()) return false;
  std::string Reason;
  if (ResultString.compare(0, 2, "+ ") == 0 || ResultString == "+") {
    // The reason is read before the acknowledgement is sent, because that command replaces
    // ResultString with the server's final reply.
    Reason = OAuthChallengeReason(ResultString.size() > 2 ? ResultString.substr(2) : std::string());
    // A refusal is the expected reply here, so a false result matters only if the connection is
    // gone; then no token refusal is noted.
    if (!Simple(OAuthErrorAck(Mech)) && !FSock.Connected()) return false;
  }
  NoteTokenRefused(Reason.empty() ? ResultString : Reason);
  return false;
}

bool TPop3Client::Login() {
  if (!OpenConnection("110", "995")) return false;
  // The greeting has the form of a status line and must be read before the first command, or it
  // would be taken for that command's reply.
  if (!ReadStatus()) {
    FSock.Close();
    return false;
  }
  if (AutoTls && !FSock.IsTls()) {
    // Servers that know STLS answer it whether or not they list it in CAPA.
    if (!Simple("STLS")) {
      std::string Reply = ResultString;
      return Fail("The server does not offer STLS; the connection is not continued without encryption" +
                  (Reply.empty() ? std::string() : " (" + Reply + ")"), seNoEncryption);
    }
    if (!UpgradeToTls()) return false;
  }
  if (UseOAuth) return AuthenticateOAuth();
  // NUL is tested first to get a message of its own; the next check would report it as a line
  // break.
  if (UserName.find('\0') != std::string::npos || Password.find('\0') != std::string::npos)
    return Fail("The user name or password holds a NUL character, which POP3 cannot carry", seBadCredentials);
  if (HasLineBreakOrNul(UserName) || HasLineBreakOrNul(Password))
    return Fail("The user name or password holds a line break", seBadCredentials);
  // Once USER is accepted, the reply to PASS is final; AUTH PLAIN is tried only after a refused
  // USER.
  if (Simple("USER " + UserName)) return Simple("PASS " + Password);
  if (!FSock.Connected()) return false;
  // USER refused: try SASL PLAIN, which some servers allow in its place.
  const std::string Token = Base64Encode(std::string(1, '\0') + UserName + std::string(1, '\0') + Password);
  // The token starts with a NUL because the authorization identity is left empty. User "a" with
  // password "b" gives the bytes 0, a, 0, b, which encode to "AGEAYg==".
  return Simple("AUTH PLAIN " + Token);
}

bool TPop3Client::Logout() {
  bool Ok = FSock.Connected() && Simple("QUIT");
  FSock.Close();
  return Ok;
}

bool TPop3Client::Uidl(int Number) {
  if (Number > 0) {
    // Simple has emptied FullResult, so the item pushed below is the only one.
    if (!Simple("UIDL " + std::to_string(Number))) return false;
    // "+OK 3 uid" -> "3 uid"
    FullResult.push_back(ResultString.size() > 4 ? ResultString.substr(4) : std::string());
    return true;
  }
  return MultiLine("UIDL");
}

// A number of 0 or less returns false with nothing sent, and the results of the previous command
// stay in place.
bool TPop3Client::Retr(int Number) { return Number > 0 && MultiLine("RETR " + std::to_string(Number)); }

bool TPop3Client::Dele(int Number) { return Number > 0 && Simple("DELE " + std::to_string(Number)); }

bool TPop3Client::Stat(int& Count, int64_t& Size) {
  Count = 0;
  Size = 0;
  return Simple("STAT") && ParseStat(ResultString, Count, Size);
}

bool TPop3Client::ParseStat(const std::string& Line, int& Count, int64_t& Size) {
  Count = 0;
  Size = 0;
  if (Line.compare(0, 4, "+OK ") != 0) return false;
  // "+OK count size", each a plain decimal that fits; anything may follow after a blank.
  const char* P = Line.data() + 4;
  const char* End = Line.data() + Line.size();
  auto Number = [&](int64_t& V, int64_t Max) {
    if (P == End || *P < '0' || *P > '9') return false;
    // from_chars would accept a minus sign, which is why the first character has to be a digit. A
    // value too large for int64_t comes back as an error in Res.ec.
    auto Res = std::from_chars(P, End, V);
    if (Res.ec != std::errc() || V > Max || (Res.ptr != End && *Res.ptr != ' ')) return false;
    P = Res.ptr;
    return true;
  };
  int64_t C = 0, S = 0;
  if (!Number(C, INT32_MAX)) return false;
  // Exactly one blank is consumed between the figures: "+OK 2 320" gives 2 and 320, while a second
  // blank there makes Number fail. The outputs stay 0 unless both figures parse.
  if (P == End || *P++ != ' ' || !Number(S, INT64_MAX)) return false;
  Count = static_cast<int>(C);
  Size = S;
  return true;
}
