// The OAuth SASL mechanisms: initial responses, the choice of mechanism, the error challenge.
#include <gtest/gtest.h>

#include "platform/net/Sasl.h"
#include "platform/sys/Base64.h"

namespace {

TEST(OAuthSasl, InitialResponsesByteForByte) {
  struct {
    const char* Mech;
    const char* User;
    const char* Host;
    const char* Port;
    // The literals below are broken after \x01 where "auth" follows, because a hex escape takes in
    // every hex digit after it and "a" is one.
    const char* Want;
  } Cases[] = {
      {"XOAUTH2", "someuser@example.com", "imap.example.com", "993",
       "user=someuser@example.com\x01" "auth=Bearer ya29.vF9dft4qmTc2Nvb3RlckBhdHRhdmlzdGEuY29tCg\x01\x01"},
      // RFC 7628 section 4.1
      {"OAUTHBEARER", "user@example.com", "server.example.com", "143",
       "n,a=user@example.com,\x01host=server.example.com\x01port=143\x01"
       "auth=Bearer ya29.vF9dft4qmTc2Nvb3RlckBhdHRhdmlzdGEuY29tCg\x01\x01"},
      // "," and "=" of the authorization identity are escaped (RFC 5801)
      {"OAUTHBEARER", "a,b=c", "", "", "n,a=a=2Cb=3Dc,\x01" "auth=Bearer ya29.vF9dft4qmTc2Nvb3RlckBhdHRhdmlzdGEuY29tCg\x01\x01"},
  };
  const std::string Token = "ya29.vF9dft4qmTc2Nvb3RlckBhdHRhdmlzdGEuY29tCg";
  for (const auto& C : Cases) {
    std::string Raw;
    // Decoded first, so that a mismatch shows the plain fields and not two Base64 strings.
    ASSERT_TRUE(Base64Decode(OAuthInitialResponse(C.Mech, C.User, C.Host, C.Port, Token), Raw));
    EXPECT_EQ(Raw, C.Want) << C.Mech << " " << C.User;
  }
  // Google's documented example, encoded
  EXPECT_EQ(Base64Encode(XOAuth2Response("someuser@example.com", Token)),
            "dXNlcj1zb21ldXNlckBleGFtcGxlLmNvbQFhdXRoPUJlYXJlciB5YTI5LnZGOWRmdDRxbVRjMk52YjNSbGNrQmhkSFJoZG1semRHRXVZMjl0Q2cBAQ==");
}

TEST(OAuthSasl, MechanismChoiceAndErrorChallenge) {
  struct {
    bool Bearer, X;
    const char* Wanted;
    const char* Want;
  } Cases[] = {{true, true, "", "OAUTHBEARER"},   {false, true, "", "XOAUTH2"},       {false, false, "", ""},
               {true, true, "XOAUTH2", "XOAUTH2"}, {true, false, "XOAUTH2", ""},        {false, true, "OAUTHBEARER", ""}};
  // With nothing wanted, OAUTHBEARER wins over XOAUTH2 when both are offered. A mechanism asked
  // for by name is never replaced: wanting XOAUTH2 when only OAUTHBEARER is offered gives an empty
  // string.
  for (const auto& C : Cases) EXPECT_EQ(ChooseOAuthMechanism(C.Bearer, C.X, C.Wanted), C.Want) << C.Wanted;
  // "AQ==" is the single byte 0x01 in Base64. XOAUTH2 takes an empty answer instead.
  EXPECT_EQ(OAuthErrorAck("OAUTHBEARER"), "AQ==");
  EXPECT_EQ(OAuthErrorAck("XOAUTH2"), "");
  // Status and scope are joined into one text and "schemes" is dropped.
  EXPECT_EQ(OAuthChallengeReason(Base64Encode(R"({"status":"invalid_token","schemes":"bearer","scope":"mail"})")),
            "invalid_token (scope mail)");
  // A challenge that is not JSON is passed on as text, with CR and LF each turned into a blank,
  // hence the two at the end.
  EXPECT_EQ(OAuthChallengeReason(Base64Encode("not json\r\n")), "not json  ");
  // Blanks and line breaks are refused, while the punctuation of the last case must pass.
  EXPECT_FALSE(IsUsableBearerToken("with blank"));
  EXPECT_FALSE(IsUsableBearerToken("line\r\nbreak"));
  EXPECT_TRUE(IsUsableBearerToken("ya29.a0-_~+/="));
}

}  // namespace
