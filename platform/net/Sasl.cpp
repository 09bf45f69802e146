// platform/net/Sasl.cpp — XOAUTH2 and OAUTHBEARER initial responses and error challenges.
#include "platform/net/Sasl.h"

#include "platform/sys/Base64.h"
#include "platform/sys/Json.h"

namespace {

// Builds the text a client sends to sign in with an OAuth token and turns the server's error
// challenge into a readable reason. A caller checks the token, picks a mechanism from the server's
// offers, sends the initial response, and on a challenge reads the reason and sends the
// acknowledgement. The functions share no state; the mechanism name ties the steps together.
const char Sep = '\x01';

// RFC 5801 saslname: "," and "=" as "=2C" and "=3D".
std::string SaslName(const std::string& S) {
  // "a,b=c" becomes "a=2Cb=3Dc"; a raw comma would end the name field of the header early.
  std::string Out;
  for (char C : S) {
    if (C == ',') Out += "=2C";
    else if (C == '=') Out += "=3D";
    else Out += C;
  }
  return Out;
}

std::string Printable(const std::string& S, size_t Max) {
  std::string Out;
  for (char C : S) {
    // Max counts bytes of output. Control characters turn into blanks one for one, so server text
    // cannot break a log line; bytes from 0x80 up pass unchanged.
    if (Out.size() >= Max) break;
    const unsigned char U = static_cast<unsigned char>(C);
    Out += U < 0x20 || U == 0x7f ? ' ' : C;
  }
  return Out;
}

}  // namespace

std::string XOAuth2Response(const std::string& User, const std::string& Token) {
  return "user=" + User + Sep + "auth=Bearer " + Token + Sep + Sep;
}

std::string OAuthBearerResponse(const std::string& User, const std::string& Host, const std::string& Port,
                                const std::string& Token) {
  std::string R = "n,a=" + SaslName(User) + "," + Sep;
  if (!Host.empty()) R += "host=" + Host + Sep;
  if (!Port.empty()) R += "port=" + Port + Sep;
  return R + "auth=Bearer " + Token + Sep + Sep;
}

std::string ChooseOAuthMechanism(bool OffersBearer, bool OffersXOAuth2, const std::string& Wanted) {
  // A mechanism asked for by name has no fallback: if it is not offered the result is empty, even
  // when the other one is.
  if (Wanted == "OAUTHBEARER") return OffersBearer ? Wanted : std::string();
  if (Wanted == "XOAUTH2") return OffersXOAuth2 ? Wanted : std::string();
  if (OffersBearer) return "OAUTHBEARER";
  if (OffersXOAuth2) return "XOAUTH2";
  return {};
}

std::string OAuthInitialResponse(const std::string& Mechanism, const std::string& User, const std::string& Host,
                                 const std::string& Port, const std::string& Token) {
  return Base64Encode(Mechanism == "OAUTHBEARER" ? OAuthBearerResponse(User, Host, Port, Token)
                                                 : XOAuth2Response(User, Token));
}

std::string OAuthErrorAck(const std::string& Mechanism) {
  return Mechanism == "OAUTHBEARER" ? Base64Encode(std::string(1, Sep)) : std::string();
}

std::string OAuthChallengeReason(const std::string& Base64Challenge) {
  std::string Raw;
  // A challenge that is not Base64 is shown as received, cut to 200 bytes.
  if (!Base64Decode(Base64Challenge, Raw)) return Printable(Base64Challenge, 200);
  TJson J;
  if (ParseJson(Raw, J, 64u << 10) && J.IsObject()) {
    const TJson* Status = J.Member("status");
    if (Status && Status->IsString()) {
      // A status "invalid_token" with scope "mail" gives "invalid_token (scope mail)".
      std::string Why = Printable(Status->Str, 100);
      if (const TJson* Scope = J.Member("scope"); Scope && Scope->IsString() && !Scope->Str.empty())
        Why += " (scope " + Printable(Scope->Str, 200) + ")";
      return Why;
    }
  }
  return Printable(Raw, 200);
}

bool IsUsableBearerToken(const std::string& Token) {
  if (Token.empty()) return false;
  // Bytes from 0x80 up fail whether char is signed or not: they are either negative or above '~'.
  for (char C : Token)
    if (C <= ' ' || C > '~') return false;
  return true;
}
