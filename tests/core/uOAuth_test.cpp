// OAuth sign-in pieces that need no server: PKCE, the authorization request, the provider table.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "uDB.h"
#include "uOAuth.h"

namespace {

// Base64url without padding turns 32 bytes into 43 characters and 16 bytes into 22, which explains
// both lengths.
TEST(OAuthPkce, MatchesTheRfc7636Vector) {
  EXPECT_EQ(PkceChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"), "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  const std::string V = NewPkceVerifier(), S = NewOAuthState();
  EXPECT_EQ(V.size(), 43u);
  EXPECT_EQ(V.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~"), std::string::npos);
  EXPECT_NE(V, NewPkceVerifier());
  EXPECT_EQ(S.size(), 22u);
}

// The whole address is compared, so the order of the parameters counts as well. Blanks become %20,
// not "+", and the provider's extra parameters come last.
TEST(OAuthRequest, CarriesEveryParameterEncoded) {
  TOAuthProvider P;
  P.AuthUrl = "https://login.example/authorize";
  P.ClientId = "client 1";
  P.Scope = "https://mail.example/ offline_access";
  P.ExtraAuthParams = {{"prompt", "consent"}};
  EXPECT_EQ(AuthorizationUrl(P, "http://127.0.0.1:5000/", "st", "ch", "jan@example.org"),
            "https://login.example/authorize?response_type=code&client_id=client%201"
            "&redirect_uri=http%3A%2F%2F127.0.0.1%3A5000%2F&scope=https%3A%2F%2Fmail.example%2F%20offline_access"
            "&state=st&code_challenge=ch&code_challenge_method=S256&login_hint=jan%40example.org&prompt=consent");
}

TEST(OAuthProviders, GoogleAndMicrosoftUseHttpsEndpoints) {
  for (const char* Key : {"google", "microsoft"}) {
    const TOAuthProvider* P = FindOAuthProvider(Key);
    // The lines below dereference P, so a missing provider has to end the test here.
    ASSERT_NE(P, nullptr) << Key;
    EXPECT_EQ(P->AuthUrl.compare(0, 8, "https://"), 0);
    EXPECT_EQ(P->TokenUrl.compare(0, 8, "https://"), 0);
    EXPECT_FALSE(P->Scope.empty());
  }
  EXPECT_EQ(FindOAuthProvider("nobody"), nullptr);
}

TEST(OAuthProviders, AClientIdInTheSettingsRowsWinsOverTheBuilds) {
  // This is a copy, not a pointer: LoadOAuthClients changes the entry in the shared table, and the
  // copy is needed both to compare with and to put back.
  const TOAuthProvider Saved = *FindOAuthProvider("microsoft");
  TTempDir Dir;
  {
    TMailDB DB(Dir.File("tovanmail.db"));
    LoadOAuthClients(DB);
    EXPECT_EQ(FindOAuthProvider("microsoft")->ClientId, Saved.ClientId) << "no row: the build's";
    DB.SetSetting("oauth.microsoft.client_id", "row-client");
    LoadOAuthClients(DB);
  }
  // The database is closed by now, so the id must live in the table itself.
  EXPECT_EQ(FindOAuthProvider("microsoft")->ClientId, "row-client");
  // Without this, later tests in the same process would find "row-client".
  RegisterOAuthProvider(Saved);
}

TEST(OAuthSignIn, WithoutAClientIdSaysSoBeforeOpeningTheBrowser) {
  TOAuthProvider P = *FindOAuthProvider("google");
  P.ClientId.clear();
  TOAuthSignIn S;
  bool Opened = false;
  // The assignment is intended: it records the call and also returns true, so Run would see a
  // browser that opened.
  S.OpenBrowser = [&](const std::string&) { return Opened = true; };
  TOAuthTokens T;
  std::string Error;
  EXPECT_FALSE(S.Run(P, "jan@example.org", T, Error));
  EXPECT_FALSE(Opened);
  EXPECT_NE(Error.find("client-id"), std::string::npos) << Error;
}

}  // namespace
