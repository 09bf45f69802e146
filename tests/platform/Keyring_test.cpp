// Secrets in a real Secret Service: gnome-keyring inside a private D-Bus session started per test.
// The cases marked KeyringLive run only inside that session; the outer cases start it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "TestSupport.h"
#include "platform/sys/Folders.h"
#include "platform/sys/Keyring.h"
#include "platform/sys/Process.h"
#include "uDB.h"
#include "uSettings.h"

namespace {

// The outer tests at the end start this same executable again under dbus-run-session through
// RunInSession, with a filter naming the cases to run there. The environment carries what the
// inner process must know: the session marker read by InSession, the filter, a database path and
// the caller's data folder. In the inner process the initialiser of Registered adds the live cases
// to GoogleTest, so an ordinary run does not list them at all. ExpectAllPassed then turns the
// inner run's exit code and output into the outer test's result.
bool InSession() {
  const char* V = getenv("TOVAN_KEYRING_SESSION");
  return V && *V;
}

std::string Env(const char* Name) {
  const char* V = getenv(Name);
  return V ? V : "";
}

// Runs this program's cases Filter inside a fresh session whose keyring is unlocked with Password
// (an empty one leaves it locked, and every use is refused). TOVAN_OUTER_DATA_HOME names the
// caller's data folder, where its installation key lies.
TRunResult RunInSession(const std::string& Filter, const std::string& Password, const std::string& DbFile) {
  // Serves as HOME and as runtime folder of the session, and must live until daemon.err has been
  // read below.
  TTempDir Home;
  WriteFile(Home.File("pw"), Password);
  // The daemon takes the unlock password from standard input, hence the file. The && keeps the
  // cases from running when the daemon fails to start, and exec lets the test program's exit code
  // become that of the shell.
  const std::string Script =
      "gnome-keyring-daemon --unlock --components=secrets < \"$TOVAN_PW_FILE\" >/dev/null "
      "2>\"$HOME/daemon.err\" && exec \"$0\" --gtest_filter=\"$TOVAN_FILTER\"";
  // With sh -c the first argument after the script becomes $0, so SelfExePath() is what the script
  // executes. The empty display variables leave an unlock prompt no screen to appear on.
  TRunResult R = RunProgram("/usr/bin/dbus-run-session", {"--", "/bin/sh", "-c", Script, SelfExePath()},
                            {"HOME=" + Home.Path(), "XDG_RUNTIME_DIR=" + Home.Path(), "DISPLAY=", "WAYLAND_DISPLAY=",
                             "TOVAN_KEYRING_SESSION=1", "TOVAN_PW_FILE=" + Home.File("pw"), "TOVAN_FILTER=" + Filter,
                             "TOVAN_KEYRING_DB=" + DbFile, "TOVAN_OUTER_DATA_HOME=" + Env("XDG_DATA_HOME")},
                            60000);
  // Added to the error text so that a daemon failure shows in the message ExpectAllPassed prints.
  R.Err += ReadFile(Home.File("daemon.err"));
  return R;
}

// An exit code of 0 is not enough: GoogleTest also returns it when cases were skipped or when the
// filter matched none. The last check catches a misspelt filter, whose summary says that 0 tests
// passed.
void ExpectAllPassed(const TRunResult& R) {
  EXPECT_EQ(R.ExitCode, 0) << R.Out << R.Err;
  EXPECT_NE(R.Out.find("[  PASSED  ]"), std::string::npos) << R.Out;
  EXPECT_EQ(R.Out.find("[  SKIPPED ]"), std::string::npos) << R.Out;
  EXPECT_EQ(R.Out.find("[  PASSED  ] 0 tests"), std::string::npos) << R.Out;
}

// SQLite may still hold recent commits in the write-ahead log, so a search of the main file alone
// could miss a password.
std::string StoreFileText(const std::string& DbFile) { return ReadFile(DbFile) + ReadFile(DbFile + "-wal"); }

// Both passwords contain the word that the file searches look for, so one search covers the two;
// the Ω makes non-ASCII text go through the round trip.
TAccount SampleAccount() {
  TAccount A;
  A.Name = "Werk";
  A.InHost = "imap.example.org";
  A.InUser = "jan";
  A.InPass = "in-geheim-Ω";
  A.SmtpPass = "uit-geheim";
  A.Enabled = true;
  return A;
}

// ---- cases that run inside the session (registered only there) ----

void KeyringLive_StoreLookupAndClear() {
  std::string Secret, Error;
  // Starts as true so that the lookup itself has to set it to false. A missing entry counts as a
  // successful call with Found false, not as an error.
  bool Found = true;
  ASSERT_TRUE(KeyringLookup({"s1", "account.1", "in_pass"}, Secret, Found, Error)) << Error;
  EXPECT_FALSE(Found);
  ASSERT_TRUE(KeyringStore({"s1", "account.1", "in_pass"}, "label", "één twee", Error)) << Error;
  ASSERT_TRUE(KeyringStore({"s1", "account.1", "smtp_pass"}, "label", "drie", Error)) << Error;
  ASSERT_TRUE(KeyringStore({"s2", "account.1", "in_pass"}, "label", "ander", Error)) << Error;
  ASSERT_TRUE(KeyringLookup({"s1", "account.1", "in_pass"}, Secret, Found, Error)) << Error;
  EXPECT_TRUE(Found);
  EXPECT_EQ(Secret, "één twee");
  // No field is named, so both entries of the account must go: smtp_pass is looked up next,
  // although only the store and account were given.
  ASSERT_TRUE(KeyringClear("s1", "account.1", Error)) << Error;
  ASSERT_TRUE(KeyringLookup({"s1", "account.1", "smtp_pass"}, Secret, Found, Error));
  EXPECT_FALSE(Found);
  ASSERT_TRUE(KeyringLookup({"s2", "account.1", "in_pass"}, Secret, Found, Error));
  EXPECT_EQ(Secret, "ander");  // another store's entry stays
}

void KeyringLive_AccountPasswordsLiveInTheKeyringAndLeaveWithTheAccount() {
  TTempDir Dir;
  const std::string File = Dir.File("tovanmail.db");
  int32_t ID;
  {
    TMailDB DB(File);
    TAccount A = SampleAccount();
    DB.SaveAccount(A);
    ID = A.ID;
    auto Q = DB.Open("SELECT in_pass, smtp_pass FROM accounts WHERE id=:p0", {ID});
    EXPECT_EQ(Q->AsText(0), "");
    EXPECT_EQ(Q->AsText(1), "");
    Q.reset();
    const TAccount B = DB.LoadAccounts(false).at(0);
    EXPECT_EQ(B.InPass, A.InPass);
    EXPECT_EQ(B.SmtpPass, A.SmtpPass);
    // Read while the database is still open, when the log file may hold rows the main file lacks.
    const std::string Text = StoreFileText(File);
    EXPECT_EQ(Text.find("geheim"), std::string::npos);
    EXPECT_EQ(Text.find("aW4tZ2VoZWlt"), std::string::npos);  // nor its Base64
    DB.DeleteAccount(ID);
  }
  TMailDB DB(File);
  // The store's identifier is the first part of the keyring key. Were it empty, the lookup below
  // would search under the wrong key and find nothing, whether or not the password was deleted.
  const std::string Store = DB.GetSetting("secret.store", "");
  ASSERT_FALSE(Store.empty());
  std::string Secret, Error;
  bool Found = true;
  ASSERT_TRUE(KeyringLookup({Store, "account." + std::to_string(ID), "in_pass"}, Secret, Found, Error)) << Error;
  EXPECT_FALSE(Found);
}

void KeyringLive_TranslationKeyLivesInTheKeyring() {
  TTempDir Dir;
  TMailDB DB(Dir.File("tovanmail.db"));
  TAppSettings S;
  S.TranslateKey = "deepl-sleutel:fx";
  S.Save(DB);
  // The default tells two cases apart: an empty result means the row exists but holds no key,
  // while "absent" would mean that no row was written.
  EXPECT_EQ(DB.GetSetting("tr.key", "absent"), "");
  TAppSettings L;
  L.Load(DB);
  EXPECT_EQ(L.TranslateKey, "deepl-sleutel:fx");
  EXPECT_EQ(StoreFileText(DB.FileName()).find("deepl"), std::string::npos);
}

// The store made outside any keyring (see the outer case) is opened here with one.
void KeyringLive_ObfuscatedRowsStayUntilTheAccountIsSavedAgain() {
  // Has to come before the database is opened, because the rows can only be read with the
  // installation key in the outer process's data folder.
  setenv("XDG_DATA_HOME", Env("TOVAN_OUTER_DATA_HOME").c_str(), 1);  // the installation that made the rows
  TMailDB DB(Env("TOVAN_KEYRING_DB"));
  TAccount A = DB.LoadAccounts(false).at(0);
  EXPECT_EQ(A.InPass, "in-geheim-Ω");
  EXPECT_NE(DB.Open("SELECT in_pass FROM accounts")->AsText(0), "");  // nothing moved on its own
  DB.SaveAccount(A);
  EXPECT_EQ(DB.Open("SELECT in_pass FROM accounts")->AsText(0), "");
  EXPECT_EQ(DB.Open("SELECT smtp_pass FROM accounts")->AsText(0), "");
  // The column was just seen to be empty, so this password must come from the keyring.
  EXPECT_EQ(DB.LoadAccounts(false).at(0).SmtpPass, "uit-geheim");
}

// Inside a session whose keyring stays locked, saving falls back to the obfuscated form.
void KeyringRefused_LockedKeyringFallsBackToTheInstallationKey() {
  TTempDir Dir;
  TMailDB DB(Dir.File("tovanmail.db"));
  TAccount A = SampleAccount();
  DB.SaveAccount(A);
  EXPECT_EQ(DB.Open("SELECT in_pass FROM accounts")->AsText(0), ObfuscatePwd(A.InPass));
  EXPECT_EQ(DB.LoadAccounts(false).at(0).InPass, A.InPass);
}

class TSessionCase : public ::testing::Test {
public:
  explicit TSessionCase(void (*Fn)()) : FFn(Fn) {}
  void TestBody() override { FFn(); }

private:
  void (*FFn)();
};

// The initialiser matters for its side effect: GoogleTest accepts new tests only before
// RUN_ALL_TESTS. Two suites are used because KeyringLive needs an unlocked keyring and
// KeyringRefused a locked one, so one filter must not select both.
const bool Registered = [] {
  if (!InSession()) return false;
  const struct {
    const char *Suite, *Name;
    void (*Fn)();
  } Cases[] = {
      {"KeyringLive", "StoreLookupAndClear", KeyringLive_StoreLookupAndClear},
      {"KeyringLive", "AccountPasswordsLiveInTheKeyringAndLeaveWithTheAccount", KeyringLive_AccountPasswordsLiveInTheKeyringAndLeaveWithTheAccount},
      {"KeyringLive", "TranslationKeyLivesInTheKeyring", KeyringLive_TranslationKeyLivesInTheKeyring},
      {"KeyringLive", "ObfuscatedRowsStayUntilTheAccountIsSavedAgain", KeyringLive_ObfuscatedRowsStayUntilTheAccountIsSavedAgain},
      {"KeyringRefused", "LockedKeyringFallsBackToTheInstallationKey", KeyringRefused_LockedKeyringFallsBackToTheInstallationKey},
  };
  // The factory copies the function pointer, since it is called long after the local array Cases
  // has gone.
  for (const auto& C : Cases)
    ::testing::RegisterTest(C.Suite, C.Name, nullptr, nullptr, __FILE__, __LINE__,
                            [Fn = C.Fn]() -> ::testing::Test* { return new TSessionCase(Fn); });
  return true;
}();

}  // namespace

// ---- cases that start the session ----

TEST(Keyring, AgainstARealSecretService) {
  ExpectAllPassed(RunInSession(
      "KeyringLive.StoreLookupAndClear:KeyringLive.AccountPasswords*:KeyringLive.Translation*", "PW", ""));
}

TEST(Keyring, FallbackRowsMoveToTheKeyringOnTheNextSave) {
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  TTempDir Dir;
  const std::string File = Dir.File("tovanmail.db");
  {
    TMailDB DB(File);
    TAccount A = SampleAccount();
    DB.SaveAccount(A);
    EXPECT_NE(DB.Open("SELECT in_pass FROM accounts")->AsText(0), "");
  }
  EXPECT_EQ(StoreFileText(File).find("geheim"), std::string::npos);
  ExpectAllPassed(RunInSession("KeyringLive.ObfuscatedRows*", "PW", File));
  TMailDB DB(File);  // back outside: the keyring cannot be reached, so the passwords read as empty
  EXPECT_EQ(DB.LoadAccounts(false).at(0).InPass, "");
}

TEST(Keyring, LockedKeyringIsRefusedAndTheFallbackUsed) {
  ExpectAllPassed(RunInSession("KeyringRefused.*", "", ""));
}
