// The accounts dialog's connection test against the fixture's Dovecot and Postfix, driven through its
// own buttons; afterwards no file of the data folder holds the password in clear.
#include <QLabel>
#include <QTest>
#include <filesystem>
#include <thread>

#include "platform/net/HttpClient.h"
#include "uOAuth.h"

#include "ServerState.h"
#include "UiTestSupport.h"
#include "uAccountsForm.h"
#include "uLang.h"
#include "uTheme.h"

namespace {

class AccountsDialogTest : public ::testing::Test {
protected:
  void SetUp() override {
    S = ServerState();
    ASSERT_FALSE(S["TOVAN_SERVERS_DIR"].empty()) << "the test servers are not running";
    setenv("SSL_CERT_FILE", S["TOVAN_CA_FILE"].c_str(), 1);
    UseIsolatedHome(Home.Path());
    unsetenv("DBUS_SESSION_BUS_ADDRESS");  // no keyring: the store's own obfuscated form is what is checked
    DB = std::make_unique<TMailDB>(Dir.File("tovanmail.db"));
    MailDB = DB.get();
    CurLangIdx = LANG_NL;
    Settings = new TAppSettings();
  }
  void TearDown() override {
    Form.reset();
    WaitForConnectionTests();
    delete Settings;
    Settings = nullptr;
    MailDB = nullptr;
  }

  std::map<std::string, std::string> S;
  TTempDir Dir, Home;
  std::unique_ptr<TMailDB> DB;

  std::unique_ptr<TAccountsForm> Form;

  TInputBox* Box(const char* Name) { return Form->findChild<TInputBox*>(Name); }
  void Type(const char* Name, const std::string& S) { Box(Name)->Edit()->setText(QString::fromStdString(S)); }
  void Choose(const char* Name, int Index) {
    QObject Entry;
    SetItemId(&Entry, Index);
    Form->findChild<TFlatCombo*>(Name)->ItemClick(&Entry);
  }
  void Click(const char* Name) { QTest::mouseClick(Form->findChild<TFlatButton*>(Name), Qt::LeftButton); }
  std::string Result() { return Form->findChild<QLabel*>("FTestLbl")->text().toStdString(); }
  // Presses the test button and waits for the answer; the warning box's text, when one came.
  QString RunTest() {
    QString Warning;
    const auto Answer = AnswerNextBox(QMessageBox::Ok, &Warning);
    Click("FBtnTest");
    EXPECT_TRUE(Form->Testing());
    EXPECT_TRUE(WaitUntilIdle());
    if (Result() != TR("✓ Inkomend en uitgaand werken!")) QTest::qWait(100);  // the box follows the label
    return Warning;
  }
  bool WaitUntilIdle() {
    for (int I = 0; I < 3000 && Form->Testing(); ++I) QTest::qWait(10);
    return !Form->Testing();
  }
};

// Every file under Root whose bytes contain Secret.
std::vector<std::string> FilesHolding(const std::string& Root, const std::string& Secret) {
  std::vector<std::string> Found;
  for (const auto& E : std::filesystem::recursive_directory_iterator(Root))
    if (E.is_regular_file() && ReadFile(E.path().string()).find(Secret) != std::string::npos)
      Found.push_back(E.path().string());
  return Found;
}

}  // namespace

TEST_F(AccountsDialogTest, TestButtonReportsSuccessAndTheServersRefusal) {
  Form = std::make_unique<TAccountsForm>();
  Form->show();
  Form->AddClick();
  Type("FEdEmail", "acct1@tovan.test");
  Type("FEdInHost", "localhost");
  Choose("FInSec", secSTARTTLS);
  Type("FEdInPort", S["TOVAN_IMAP_PORT"]);
  Type("FEdInUser", "acct1");
  Type("FEdInPass", "pw-acct1");
  Type("FEdSmtpHost", "localhost");
  Choose("FSmtpSec", secSTARTTLS);
  Type("FEdSmtpPort", S["TOVAN_SUBMISSION_PORT"]);

  EXPECT_TRUE(RunTest().isEmpty());
  EXPECT_EQ(Result(), TR("✓ Inkomend en uitgaand werken!"));

  Type("FEdInPass", "Wrong-Secret-7");
  const QString Warning = RunTest();
  EXPECT_EQ(Result(), TR("✗ Er ging iets mis"));
  EXPECT_TRUE(Warning.startsWith(QString::fromStdString(TR("IMAP-aanmelding bij ") + "localhost"))) << Warning.toStdString();
  EXPECT_TRUE(Warning.contains("AUTHENTICATIONFAILED")) << Warning.toStdString();
  EXPECT_TRUE(Warning.contains(QString::fromStdString(TR("SMTP-aanmelding bij ") + "localhost"))) << Warning.toStdString();
  EXPECT_FALSE(Warning.contains("Wrong-Secret-7")) << "no password in an error text";

  // Saved with the good password, which then lives nowhere in clear in the data folder.
  Type("FEdInPass", "pw-acct1");
  Type("FEdSmtpUser", "acct1");
  Type("FEdSmtpPass", "pw-acct1");
  {
    const auto None = AnswerNextBox(QMessageBox::Ok);
    Click("FBtnSave");
  }
  EXPECT_EQ(Result(), TR("✓ Opgeslagen"));
  ASSERT_EQ(DB->LoadAccounts(false).size(), 1u);
  EXPECT_EQ(DB->LoadAccounts(false)[0].InPass, "pw-acct1");
  Form.reset();
  DB.reset();
  MailDB = nullptr;
  for (const std::string& Root : {Dir.Path(), Home.Path()})
    EXPECT_TRUE(FilesHolding(Root, "pw-acct1").empty()) << FilesHolding(Root, "pw-acct1").front();
}

// Sign-in through the dialog's own button with the stand-in authorization server, a test thread
// playing the browser; the connection test then logs in with the token. Without a keyring the
// save says the sign-in cannot be kept, and no token reaches a file.
TEST_F(AccountsDialogTest, SignInButtonRunsTheBrowserFlowAndTheTestUsesTheToken) {
  TOAuthProvider P;
  P.Key = "standin";
  P.Name = "Stand-in";
  P.AuthUrl = S["TOVAN_OAUTH_URL"] + "/authorize";
  P.TokenUrl = S["TOVAN_OAUTH_URL"] + "/token";
  P.Scope = "mail";
  P.ClientId = "tovan-test";
  RegisterOAuthProvider(P);
  Form = std::make_unique<TAccountsForm>();
  Form->show();
  Form->AddClick();
  Type("FEdEmail", "oauth7@tovan.test");
  Type("FEdInHost", "localhost");
  Choose("FInSec", secSTARTTLS);
  Type("FEdInPort", S["TOVAN_IMAP_PORT"]);
  Type("FEdInUser", "oauth7");
  Type("FEdSmtpHost", "localhost");
  Choose("FSmtpSec", secSTARTTLS);
  Type("FEdSmtpPort", S["TOVAN_SUBMISSION_PORT"]);
  Choose("FAuthKind", 1);
  Choose("FOAuthProv", 2);  // after Google and Microsoft
  std::thread Browser;
  Form->OpenBrowser = [&](const QString& Url) {
    Browser = std::thread([U = Url.toStdString()] {
      THttpClient H;
      H.HttpMethod("GET", U);  // follows the redirect to the dialog's loopback listener
    });
    return true;
  };
  Click("FBtnSignIn");
  for (int I = 0; I < 1000 && Form->SigningIn(); ++I) QTest::qWait(10);
  if (Browser.joinable()) Browser.join();
  const std::string State = Form->findChild<QLabel*>("FSignInLbl")->text().toStdString();
  ASSERT_EQ(State.rfind(TR("✓ Aangemeld"), 0), 0u) << State;
  const TOAuthTokens Tokens = Form->Accounts().back().OAuth;
  ASSERT_FALSE(Tokens.Refresh.empty());

  EXPECT_TRUE(RunTest().isEmpty());
  EXPECT_EQ(Result(), TR("✓ Inkomend en uitgaand werken!"));

  QString Box;
  {
    const auto Answer = AnswerNextBox(QMessageBox::Ok, &Box);
    Click("FBtnSave");
  }
  EXPECT_TRUE(Box.contains(QString::fromStdString(TR("De aanmelding kan alleen in de sleutelbos van het bureaublad bewaard worden, en die antwoordt niet:"))))
      << Box.toStdString();
  EXPECT_TRUE(DB->LoadAccounts(false).empty());
  Form.reset();
  DB.reset();
  MailDB = nullptr;
  for (const std::string& Root : {Dir.Path(), Home.Path()})
    for (const std::string& Secret : {Tokens.Access, Tokens.Refresh})
      EXPECT_TRUE(FilesHolding(Root, Secret).empty()) << FilesHolding(Root, Secret).front();
}
