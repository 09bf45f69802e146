// tovanmail-cli demo-store fills a new store with generated mail that the main window then shows.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "TestSupport.h"
#include <cstring>

#include "platform/sys/Folders.h"

#include "uDB.h"

namespace {

// Generates stores with the demo-store command and inspects them from two sides: with SQL through
// TMailDB, and by starting the main window on them. Each test works in its own temporary home, so
// the default data folder is empty at the start. The window tests need the store to be at the
// default path, because they start the program without naming a database.
std::string Cli() { return BinaryDir() + "/tovanmail-cli"; }

// Reads four bytes, most significant first, as PNG stores its numbers: 00 00 05 00 gives 1280. The
// uint8_t cast stops bytes of 0x80 and up from being sign-extended where char is signed. The
// caller must make sure that At + 3 lies inside S.
uint32_t BigEndian32(const std::string& S, size_t At) {
  return uint32_t(uint8_t(S[At])) << 24 | uint32_t(uint8_t(S[At + 1])) << 16 | uint32_t(uint8_t(S[At + 2])) << 8 |
         uint32_t(uint8_t(S[At + 3]));
}

}  // namespace

TEST(DemoStore, TwoAccountsWithNestedFoldersAndMixedMail) {
  TTempDir Home;
  const std::string DB = Home.File("demo.db");
  const TRunResult R = RunProgram(Cli(), {"demo-store", DB}, IsolatedProgramEnv(Home.Path()));
  ASSERT_EQ(R.ExitCode, 0) << R.Err;
  TMailDB Store(DB);
  const auto Accounts = Store.LoadAccounts(false);
  ASSERT_EQ(Accounts.size(), 2u);
  EXPECT_FALSE(Accounts[0].Enabled) << "a demo account never reaches for a server";
  // Path and delimiter must both match, because the first account separates folder levels with a
  // slash and the second with a dot.
  auto HasFolder = [&](int32_t Acc, const std::string& Path, const std::string& Delim) {
    for (const auto& F : Store.GetFolders(Acc))
      if (F.Path == Path && F.Delim == Delim) return true;
    return false;
  };
  EXPECT_TRUE(HasFolder(Accounts[0].ID, "Klanten/Acme", "/"));
  // &APw- is the modified UTF-7 form of ü, so the path is kept as an IMAP server would send it.
  EXPECT_TRUE(HasFolder(Accounts[0].ID, "Entw&APw-rfe", "/")) << "a name in modified UTF-7";
  EXPECT_TRUE(HasFolder(Accounts[1].ID, "INBOX.Reizen.Italië", "."));
  EXPECT_EQ(Store.Scalar("SELECT COUNT(*) FROM messages", {}, 0), 600);
  EXPECT_GT(Store.SmartCount(SMART_ALL_INBOX), 0);
  EXPECT_GT(Store.SmartCount(SMART_FLAGGED), 0);
  EXPECT_GT(Store.Scalar("SELECT COUNT(*) FROM messages WHERE label>0", {}, 0), 0);

  // The second run must fail and leave the count at 600; a run that added its mail again would
  // give 1200.
  const TRunResult Again = RunProgram(Cli(), {"demo-store", DB}, IsolatedProgramEnv(Home.Path()));
  EXPECT_EQ(Again.ExitCode, 1) << "a store with accounts is left alone";
  EXPECT_EQ(Store.Scalar("SELECT COUNT(*) FROM messages", {}, 0), 600);
}

// What the demo user wrote is in Sent and Drafts, from her; received mail is not; no body opens
// with its own subject.
TEST(DemoStore, ReadsLikeRealMail) {
  TTempDir Home;
  const std::string DB = Home.File("demo.db");
  ASSERT_EQ(RunProgram(Cli(), {"demo-store", DB}, IsolatedProgramEnv(Home.Path())).ExitCode, 0);
  TMailDB Store(DB);
  const char* const OwnFolders = "SELECT id FROM folders WHERE kind IN (:p0, :p1)";
  // These values fill :p0 and :p1 in OwnFolders, so they go along with each query that embeds it.
  const TArgs Kinds = {int64_t(fkSent), int64_t(fkDrafts)};
  EXPECT_GT(Store.Scalar(std::string("SELECT COUNT(*) FROM messages WHERE folder_id IN (") + OwnFolders + ")", Kinds, 0), 10);
  // The last argument is -1 and not the expected 0, so that a query without a result cannot pass
  // as a count of zero.
  EXPECT_EQ(Store.Scalar(std::string("SELECT COUNT(*) FROM messages m JOIN accounts a ON a.id=m.account_id WHERE "
                                     "m.folder_id IN (") + OwnFolders + ") AND m.from_addr<>a.email",
                         Kinds, -1),
            0)
      << "sent mail and drafts are the demo user's";
  EXPECT_EQ(Store.Scalar(std::string("SELECT COUNT(*) FROM messages m JOIN accounts a ON a.id=m.account_id WHERE "
                                     "m.folder_id NOT IN (") + OwnFolders + ") AND m.from_addr=a.email",
                         Kinds, -1),
            0)
      << "the other folders hold what she received";
  // Compares the start of the preview, cut to the subject's length, with the subject. A message
  // with an empty subject and a preview would count as a match too, because both sides are then
  // empty strings.
  EXPECT_EQ(Store.Scalar("SELECT COUNT(*) FROM messages WHERE substr(snippet, 1, length(subject))=subject", {}, -1), 0)
      << "a preview that repeats the subject";
}

// The README's one command on a fresh account: no data folder yet, no file named.
TEST(DemoStore, OneCommandOnAnEmptyHome) {
  TTempDir Home;
  const TRunResult R = RunProgram(Cli(), {"demo-store"}, IsolatedProgramEnv(Home.Path()));
  ASSERT_EQ(R.ExitCode, 0) << R.Err;
  const std::string DataDir = Home.Path() + "/data/TovanMailPro";
  struct stat St {};
  ASSERT_EQ(stat(DataDir.c_str(), &St), 0);
  // The mask drops the file type bits from st_mode and leaves the permissions: full access for the
  // owner, none for group and others.
  EXPECT_EQ(St.st_mode & 0777, 0700u) << "the data folder is private";
  TMailDB Store(DataDir + "/tovanmail.db");
  EXPECT_EQ(Store.Scalar("SELECT COUNT(*) FROM messages", {}, 0), 600);

  const std::string Nested = Home.Path() + "/new/folder/demo.db";
  EXPECT_EQ(RunProgram(Cli(), {"demo-store", Nested}, IsolatedProgramEnv(Home.Path())).ExitCode, 0)
      << "a named file's missing folders are made too";
  EXPECT_TRUE(FileExists(Nested));
}

TEST(DemoStore, SizesForBenchmarks) {
  TTempDir Home;
  const std::string DB = Home.File("big.db");
  const TRunResult R = RunProgram(
      Cli(), {"demo-store", DB, "--accounts", "3", "--messages", "2500", "--folders", "30"}, IsolatedProgramEnv(Home.Path()));
  ASSERT_EQ(R.ExitCode, 0) << R.Err;
  TMailDB Store(DB);
  EXPECT_EQ(Store.LoadAccounts(false).size(), 3u);
  EXPECT_EQ(Store.Scalar("SELECT COUNT(*) FROM messages", {}, 0), 2500);
  // The total is 61 and not 30: the folders asked for come on top of the 31 others.
  EXPECT_EQ(Store.Scalar("SELECT COUNT(*) FROM folders", {}, 0), 31 + 30);
  for (const char* Bad : {"--accounts=4", "--messages=x"}) {
    // Splits at the equals sign: "--accounts=4" becomes the option "--accounts" and the value "4",
    // passed as two arguments. Four accounts are refused where three were accepted above.
    const std::string Flag(Bad, strchr(Bad, '=') - Bad), Value(strchr(Bad, '=') + 1);
    EXPECT_EQ(RunProgram(Cli(), {"demo-store", Home.File("x.db"), Flag, Value}).ExitCode, 2) << Bad;
  }
}

TEST(DemoStore, TheMainWindowShowsIt) {
  TTempDir Home;
  // The file demo-store fills when no name is given, and the one the window opens without --db.
  const std::string DB = Home.Path() + "/data/TovanMailPro/tovanmail.db";
  ASSERT_EQ(RunProgram(Cli(), {"demo-store"}, IsolatedProgramEnv(Home.Path())).ExitCode, 0);
  const std::string Shot = Home.File("main.png");
  const TRunResult R =
      RunProgram(BinaryDir() + "/tovanmail", {"--shot", Shot}, IsolatedProgramEnv(Home.Path()), 60000);
  ASSERT_EQ(R.ExitCode, 0) << R.Err;
  const std::string Png = ReadFile(Shot);
  // Has to stop the test on a short file, since the checks below read from fixed positions. In a
  // PNG the width is in bytes 16 to 19, after the 8-byte signature and the length and type of the
  // first chunk.
  ASSERT_GT(Png.size(), 24u) << R.Err;
  EXPECT_EQ(Png.substr(1, 3), "PNG");
  EXPECT_GE(BigEndian32(Png, 16), 640u) << "width";
  TMailDB Store(DB);
  EXPECT_EQ(Store.Scalar("SELECT COUNT(*) FROM messages", {}, 0), 600) << "looking changes no mail";
}

// What a screen reader sees of the main window on a real X display: the toolbar, the folders, and a
// command that is not there yet saying so.
TEST(DemoStore, AScreenReaderSeesTheMainWindow) {
  TTempDir Home;
  // Declared after Home, so the display is gone before the folder it was given is removed.
  TXvfb X(Home);
  if (X.Display().empty()) GTEST_SKIP() << "no Xvfb";
  ASSERT_EQ(RunProgram("/bin/mkdir", {"-p", Home.Path() + "/data/TovanMailPro"}).ExitCode, 0);
  ASSERT_EQ(RunProgram(Cli(), {"demo-store", Home.Path() + "/data/TovanMailPro/tovanmail.db"},
                       IsolatedProgramEnv(Home.Path()))
                .ExitCode,
            0);
  // Fixes the interface language in the store before the window starts, so the names on screen do
  // not depend on the machine's locale.
  ASSERT_EQ(RunProgram(Cli(), {"settings", "set", Home.Path() + "/data/TovanMailPro/tovanmail.db", "ui.lang", "en"})
                .ExitCode,
            0);
  std::vector<std::string> Env = IsolatedProgramEnv(Home.Path());
  // Removes the platform set for isolated runs, so that Qt can use the X display added below.
  std::erase_if(Env, [](const std::string& E) { return E.rfind("QT_QPA_PLATFORM=", 0) == 0; });
  Env.push_back("DISPLAY=" + X.Display());
  // dbus-run-session gives the script and the program a private session bus, and returns the
  // script's exit code.
  const TRunResult R = RunProgram("/usr/bin/dbus-run-session",
                                  {"--", "/usr/bin/python3", SourceDir() + "/tests/program/support/main_atspi.py",
                                   BinaryDir() + "/tovanmail"},
                                  Env, 90000);
  EXPECT_EQ(R.ExitCode, 0) << R.Out << R.Err;
  EXPECT_NE(R.Out.find("ok"), std::string::npos) << R.Out << R.Err;
}
