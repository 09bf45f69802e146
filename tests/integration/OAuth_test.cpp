// OAuth sign-in against the fixture's Dovecot and Postfix, which check tokens with the stand-in
// authorization server (tests/servers/oauth_server.py) beside them.
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "MailNetSupport.h"
#include "platform/net/HttpClient.h"
#include "platform/sys/Json.h"
#include "platform/sys/Process.h"
#include "uOAuth.h"

namespace {

bool InKeyringSession() {
  const char* V = getenv("TOVAN_KEYRING_SESSION");
  return V && *V;
}

// The stand-in as a provider of this process's table.
void RegisterStandIn(std::map<std::string, std::string>& S) {
  TOAuthProvider P;
  P.Key = "standin";
  P.Name = "Stand-in";
  P.AuthUrl = S["TOVAN_OAUTH_URL"] + "/authorize";
  P.TokenUrl = S["TOVAN_OAUTH_URL"] + "/token";
  P.Scope = "mail";
  P.ClientId = "tovan-test";
  RegisterOAuthProvider(P);
}

std::string Post(std::map<std::string, std::string>& S, const std::string& Path, const std::string& Body) {
  THttpClient H;
  H.MimeType = "application/x-www-form-urlencoded";
  H.Document = Body;
  // Only the log is read with GET. A failed request is recorded as a test failure but does not
  // stop the caller, which goes on with whatever the response holds.
  EXPECT_TRUE(H.HttpMethod(Path == "/test/log" ? "GET" : "POST", S["TOVAN_OAUTH_URL"] + Path)) << H.ErrorText;
  return H.Response;
}

// Tokens for User straight from the stand-in; the access token lives ExpiresIn seconds.
TOAuthTokens Grant(std::map<std::string, std::string>& S, const std::string& User, int ExpiresIn) {
  TJson J;
  EXPECT_TRUE(ParseJson(Post(S, "/test/grant", "user=" + User + "&expires_in=" + std::to_string(ExpiresIn)), J));
  TOAuthTokens T;
  T.Access = J.Member("access_token")->Str;
  T.Refresh = J.Member("refresh_token")->Str;
  // A negative ExpiresIn yields a token that has already ended: -10 puts the expiry ten seconds in
  // the past.
  T.Expires = UnixNow() + ExpiresIn;
  return T;
}

// How often the token endpoint was asked to refresh with Refresh.
size_t RefreshesSeen(std::map<std::string, std::string>& S, const std::string& Refresh) {
  // The added newlines let the first and last log lines match as whole lines too, so a token that
  // is merely the start of a longer one is not counted.
  const std::string Log = "\n" + Post(S, "/test/log", "") + "\n";
  const std::string Line = "\nrefresh_token " + Refresh + "\n";
  size_t N = 0;
  // The step stops one short of the match so that its closing newline can open the next one; two
  // identical lines in a row count as 2, where a full step would find 1.
  for (size_t P = 0; (P = Log.find(Line, P)) != std::string::npos; P += Line.size() - 1) ++N;
  return N;
}

TAccount OAuthAccount(std::map<std::string, std::string>& S, const std::string& User, int32_t ID) {
  TAccount A;
  A.ID = ID;
  A.Name = "OAuth " + User;
  A.Email = User + "@tovan.test";
  A.InHost = "localhost";
  A.InPort = std::stoi(S["TOVAN_IMAP_PORT"]);
  A.InSecurity = secSTARTTLS;
  A.InUser = User;
  A.SmtpHost = "localhost";
  A.SmtpPort = std::stoi(S["TOVAN_SUBMISSION_PORT"]);
  A.SmtpSecurity = secSTARTTLS;
  A.SmtpAuth = true;
  A.AuthKind = akOAuth;
  A.OAuthProvider = "standin";
  A.Enabled = true;
  // Cases reuse an ID, and a token remembered for it from an earlier case would otherwise hide the
  // one under test.
  ForgetOAuthSession(ID);
  return A;
}

class OAuthServers : public MailNetTest {
protected:
  void SetUp() override {
    MailNetTest::SetUp();
    // A skip or fatal failure in the base SetUp returns only from that function, so it has to be
    // checked here before the server addresses are used.
    if (IsSkipped() || HasFatalFailure()) return;
    RegisterStandIn(S);
  }
};

// Both mechanisms run over STARTTLS and over implicit TLS with a valid token, and each is refused
// once with an expired one.
TEST_F(OAuthServers, ImapAcceptsAValidTokenAndRefusesAnExpiredOneWithTheServersReason) {
  struct {
    const char* Mech;
    const char* Port;
    bool FullTls;
    int ExpiresIn;
  } Cases[] = {
      {"XOAUTH2", "TOVAN_IMAP_PORT", false, 600},   {"OAUTHBEARER", "TOVAN_IMAP_PORT", false, 600},
      {"XOAUTH2", "TOVAN_IMAPS_PORT", true, 600},   {"OAUTHBEARER", "TOVAN_IMAPS_PORT", true, 600},
      {"XOAUTH2", "TOVAN_IMAP_PORT", false, -10},   {"OAUTHBEARER", "TOVAN_IMAPS_PORT", true, -10},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::string(C.Mech) + " " + C.Port + " " + std::to_string(C.ExpiresIn));
    TImapClient I;
    I.TargetHost = "localhost";
    I.TargetPort = S[C.Port];
    I.FullTls = C.FullTls;
    // Exactly one of the two TLS modes is on: the IMAPS port speaks TLS from the first byte, the
    // plain port upgrades.
    I.AutoTls = !C.FullTls;
    I.Timeout = 10000;
    I.UserName = "oauth1";
    I.Password = "pw-oauth1";  // must never be used on this path
    I.UseOAuth = true;
    I.OAuthMechanism = C.Mech;
    I.AccessToken = Grant(S, "oauth1", C.ExpiresIn).Access;
    const bool Valid = C.ExpiresIn > 0;
    EXPECT_EQ(I.Login(), Valid) << I.ResultString << I.Sock().LastErrorText();
    if (Valid) {
      EXPECT_TRUE(I.TokenRefusal.empty());
      EXPECT_EQ(I.Command("SELECT INBOX"), "OK");
    } else {
      EXPECT_NE(I.TokenRefusal, "");  // the error challenge's status, read and kept
      EXPECT_NE(I.ResultString.find("NO"), std::string::npos) << I.ResultString;
      EXPECT_TRUE(I.Sock().Connected());  // the exchange ended cleanly, the session is still there
    }
    I.Logout();
  }
}

// The server sees an expired token in both rows; only the account's belief differs. With an hour
// claimed, nothing but the server's refusal can reveal it, while ten seconds left already counts
// as ending. Either way exactly one refresh must follow.
TEST_F(OAuthServers, EngineRefreshesARefusedOrEndingTokenOnceAndSignsIn) {
  struct {
    const char* What;
    int64_t ClaimedExpiry;  // what the account believes of its expired token
  } Cases[] = {{"refused although believed fresh", UnixNow() + 3600}, {"known to end", UnixNow() + 10}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    TAccount A = OAuthAccount(S, "oauth2", 9001);
    A.OAuth = Grant(S, "oauth2", -10);
    // Overrides the true expiry from Grant, which lies in the past.
    A.OAuth.Expires = C.ClaimedExpiry;
    A.InPass = "pw-oauth2";  // a right password changes nothing: no fallback
    // The log outlives a single case, so the checks compare with this starting count instead of a
    // fixed number.
    const size_t Before = RefreshesSeen(S, A.OAuth.Refresh);
    auto I = NewIMAP(A, 10);
    EXPECT_TRUE(I->LoggedIn());
    EXPECT_EQ(RefreshesSeen(S, A.OAuth.Refresh), Before + 1);
    I->Logout();
    // The refreshed token serves the next connection without another refresh.
    NewIMAP(A, 10)->Logout();
    EXPECT_EQ(RefreshesSeen(S, A.OAuth.Refresh), Before + 1);
  }
}

TEST_F(OAuthServers, RevokedRefreshTokenAsksToSignInAgainWithoutAskingTheProviderEachTime) {
  TAccount A = OAuthAccount(S, "oauth3", 9002);
  A.OAuth = Grant(S, "oauth3", -10);
  A.OAuth.Expires = 0;
  A.InPass = "pw-oauth3";
  Post(S, "/test/revoke", "refresh_token=" + A.OAuth.Refresh);
  const size_t Before = RefreshesSeen(S, A.OAuth.Refresh);
  // The second round must fail with the same text but without a new request, which is why the
  // count below rises by one and not by two.
  for (int I = 0; I < 2; ++I) {
    try {
      NewIMAP(A, 10);
      ADD_FAILURE() << "signed in with a revoked refresh token";
    } catch (const EMailNetError& E) {
      EXPECT_EQ(E.what(), SignInAgainText(A));
      // The message is shown to people, so it must not carry the refresh token.
      EXPECT_EQ(std::string(E.what()).find(A.OAuth.Refresh), std::string::npos);
    }
  }
  EXPECT_EQ(RefreshesSeen(S, A.OAuth.Refresh), Before + 1);
}

TEST_F(OAuthServers, ATokenRequestIsNeverSentOnAfterARedirect) {
  TOAuthProvider P = *FindOAuthProvider("standin");
  // This endpoint answers 307, which asks a client to repeat the POST with its body. Following it
  // would hand the refresh token to another address.
  P.TokenUrl = S["TOVAN_OAUTH_URL"] + "/test/moved";
  TOAuthTokens T = Grant(S, "oauth3", 600);
  std::string Error;
  EXPECT_EQ(RefreshOAuthTokens(P, T, Error), trFailed);
  EXPECT_NE(Error.find("307"), std::string::npos) << Error;
  EXPECT_EQ(Error.find(T.Refresh), std::string::npos);
  P.TokenUrl = "http://127.0.0.1:9/token";  // and never to a plain-HTTP endpoint at all
  EXPECT_EQ(RefreshOAuthTokens(P, T, Error), trFailed);
  // The error must name HTTPS, which tells a refusal because of the scheme from a connection that
  // merely failed.
  EXPECT_NE(Error.find("HTTPS"), std::string::npos) << Error;
}

TEST_F(OAuthServers, SubmissionAndPop3TakeTheSameTokenThroughDovecot) {
  TAccount A = OAuthAccount(S, "oauth4", 9003);
  A.OAuth = Grant(S, "oauth4", 600);
  auto Smtp = NewSMTP(A, 10);
  ASSERT_TRUE(Smtp->MailFrom("oauth4@tovan.test", 0));
  ASSERT_TRUE(Smtp->MailTo("oauth5@tovan.test"));
  ASSERT_TRUE(Smtp->MailData({"From: oauth4@tovan.test", "To: oauth5@tovan.test", "Subject: token sent", "",
                              "Sent with an OAuth token."}))
      << Smtp->ResultString;
  Smtp->Logout();
  // Delivered: the recipient's Maildir holds it.
  bool Delivered = false;
  // Postfix delivers after it has accepted the message, so this polls up to 100 times at 100 ms,
  // about ten seconds.
  for (int I = 0; I < 100 && !Delivered; ++I) {
    // With an error code, a Maildir that does not exist yet gives an empty loop instead of an
    // exception.
    std::error_code Ec;
    for (const auto& E : fs::directory_iterator(MailDir("oauth5") + "/new", Ec))
      Delivered = Delivered || ReadFile(E.path()).find("Subject: token sent") != std::string::npos;
    if (!Delivered) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(Delivered);

  TAccount P = A;
  P.InProto = ipPOP3;
  P.InPort = std::stoi(S["TOVAN_POP3_PORT"]);
  auto Pop = NewPOP3(P, 10);
  int Count = -1;
  int64_t Size = 0;
  EXPECT_TRUE(Pop->Stat(Count, Size));
  Pop->Logout();

  TAccount Bad = A;
  // A separate ID keeps the good token remembered for 9003 out of this attempt, and the cleared
  // refresh token leaves no way to get a new one.
  Bad.ID = 9004;
  ForgetOAuthSession(Bad.ID);
  Bad.OAuth.Access = "at-unknown";
  Bad.OAuth.Refresh.clear();
  // The password is the account's own, so a fallback to it could sign in and would make the
  // expected exception fail.
  Bad.SmtpPass = Bad.InPass = "pw-oauth4";
  EXPECT_THROW(NewSMTP(Bad, 10), EMailNetError);  // refused, and no password tried instead
}

// ---- the whole sign-in with a real keyring, inside a private D-Bus session ----

void KeyringFlow_SignInKeepsTokensInTheKeyringOnly() {
  auto S = ServerState();
  // OpenSSL takes its trusted certificates from this file, so it must be set before the first TLS
  // connection.
  setenv("SSL_CERT_FILE", S["TOVAN_CA_FILE"].c_str(), 1);
  RegisterStandIn(S);
  TTempDir Data, Home;
  UseIsolatedHome(Home.Path());
  TOAuthSignIn SignIn;
  std::thread Browser;
  // The browser: follows the authorization request's redirect to the loopback listener.
  SignIn.OpenBrowser = [&](const std::string& Url) {
    // The request runs on its own thread because Run has to answer the redirect on its loopback
    // listener meanwhile. The address is copied, as the thread can outlive this call.
    Browser = std::thread([Url] {
      THttpClient H;
      H.HttpMethod("GET", Url);
      EXPECT_EQ(H.ResultCode, 200) << H.ErrorText;
    });
    return true;
  };
  TOAuthTokens Tokens;
  std::string Error;
  const bool Signed = SignIn.Run(*FindOAuthProvider("standin"), "oauth6", Tokens, Error);
  // The join comes before the assertion: a fatal assertion returns at once, and destroying a
  // thread that is still joinable ends the process.
  Browser.join();
  ASSERT_TRUE(Signed) << Error;

  std::string Access = Tokens.Access, Refresh = Tokens.Refresh;
  {
    // The inner scope closes the database, so the tokens checked below come from a fresh load and
    // not from this object.
    TMailDB DB(Data.File("tovanmail.db"));
    TAccount A = OAuthAccount(S, "oauth6", 0);
    A.OAuth = Tokens;
    DB.SaveAccount(A);
  }
  TMailDB DB(Data.File("tovanmail.db"));
  TAccountArray All = DB.LoadAccounts(false);
  ASSERT_EQ(All.size(), 1u);
  EXPECT_EQ(All[0].AuthKind, akOAuth);
  EXPECT_EQ(All[0].OAuth.Refresh, Refresh);
  // Forces the sign-in to rely on the tokens just loaded.
  ForgetOAuthSession(All[0].ID);
  NewIMAP(All[0], 10)->Logout();
  // Pending writes have to reach the files before they are searched for either token.
  DB.Commit();
  for (const auto& Root : {Data.Path(), Home.Path()})
    for (const auto& E : fs::recursive_directory_iterator(Root))
      if (E.is_regular_file()) {
        const std::string Text = ReadFile(E.path());
        EXPECT_EQ(Text.find(Access), std::string::npos) << E.path();
        EXPECT_EQ(Text.find(Refresh), std::string::npos) << E.path();
      }
}

// Wraps a plain function as a test object, which RegisterTest needs from its factory.
class TSessionCase : public ::testing::Test {
public:
  explicit TSessionCase(void (*F)()) : Fn(F) {}
  void TestBody() override { Fn(); }
  void (*Fn)();
};

// Runs during static initialisation, before the tests start, as googletest requires for
// registration. In an ordinary run nothing is registered, so the keyring case does not appear
// there.
[[maybe_unused]] const bool Registered = [] {
  if (!InKeyringSession()) return false;
  ::testing::RegisterTest("KeyringFlow", "SignInKeepsTokensInTheKeyringOnly", nullptr, nullptr, __FILE__, __LINE__,
                          []() -> ::testing::Test* { return new TSessionCase(&KeyringFlow_SignInKeepsTokensInTheKeyringOnly); });
  return true;
}();

TEST(OAuthSignIn, EndToEndWithTheBrowserPlayedAndARealKeyring) {
  if (InKeyringSession()) GTEST_SKIP() << "the outer case";
  auto S = ServerState();
  TOVAN_NEED_SERVERS(S);
  TTempDir Home;
  WriteFile(Home.File("pw"), "PW");
  const std::string Script =
      "gnome-keyring-daemon --unlock --components=secrets < \"$TOVAN_PW_FILE\" >/dev/null "
      "2>\"$HOME/daemon.err\" && exec \"$0\" --gtest_filter='KeyringFlow.*'";
  // With sh -c, the argument after the script becomes $0, so the script's exec starts this test
  // executable again inside the private bus.
  TRunResult R = RunProgram("/usr/bin/dbus-run-session", {"--", "/bin/sh", "-c", Script, SelfExePath()},
                            {"HOME=" + Home.Path(), "XDG_RUNTIME_DIR=" + Home.Path(), "DISPLAY=", "WAYLAND_DISPLAY=",
                             "TOVAN_KEYRING_SESSION=1", "TOVAN_PW_FILE=" + Home.File("pw")},
                            90000);
  EXPECT_EQ(R.ExitCode, 0) << R.Out << R.Err << ReadFile(Home.File("daemon.err"));
  // A filter that matches nothing can also exit with 0; this line proves that the inner case
  // really ran.
  EXPECT_NE(R.Out.find("[  PASSED  ] 1 test."), std::string::npos) << R.Out;
}

// Without a keyring there is nowhere to keep a sign-in: saving says so and keeps nothing.
TEST(OAuthTokens, WithoutAKeyringTheAccountIsNotSaved) {
  if (InKeyringSession()) GTEST_SKIP() << "needs no keyring";
  TTempDir Data, Home;
  UseIsolatedHome(Home.Path());
  // Without a bus address the keyring service cannot be reached through the session this process
  // inherited.
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  TMailDB DB(Data.File("tovanmail.db"));
  TAccount A;
  A.Name = "OAuth";
  A.AuthKind = akOAuth;
  A.OAuthProvider = "google";
  // Both tokens share the text kept-nowhere, so one search of the files covers them.
  A.OAuth = {"at-kept-nowhere", "rt-kept-nowhere", UnixNow() + 600};
  EXPECT_THROW(DB.SaveAccount(A), EDatabaseError);
  // The default of -1 keeps a query without a result from passing as zero accounts.
  EXPECT_EQ(DB.Scalar("SELECT COUNT(*) FROM accounts", {}, -1), 0);
  DB.Commit();
  for (const auto& E : fs::recursive_directory_iterator(Data.Path()))
    EXPECT_EQ(ReadFile(E.path()).find("kept-nowhere"), std::string::npos) << E.path();
}

}  // namespace
