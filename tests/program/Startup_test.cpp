// The built program as a user starts it: a clean run and exit, a store it cannot open.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <sstream>

#include "TestSupport.h"
#include "platform/sys/Folders.h"

namespace {

// Runs the built desktop program and its command-line companion as real processes and judges them
// by what they leave outside: exit code, error text, file modes, mapped libraries and window
// title. The tests that need a live window start a background process on a fresh temporary home,
// poll for its store file or window, send SIGTERM and expect exit code 0. Home comes first in
// TProgramEnv because the two paths below it are built from it. The handle of the process is
// declared after that environment, so it is destroyed first and the folder goes only once the
// process has ended.
struct TProgramEnv {
  TTempDir Home;
  std::string DataDir = Home.Path() + "/data/TovanMailPro";
  std::string DbFile = DataDir + "/tovanmail.db";
  std::vector<std::string> Env() const { return IsolatedProgramEnv(Home.Path()); }
};

std::string Program() { return BinaryDir() + "/tovanmail"; }

// The files mapped into process Pid whose names contain one of Parts.
std::vector<std::string> MappedFiles(int Pid, std::initializer_list<const char*> Parts) {
  std::vector<std::string> Found;
  std::istringstream Maps(ReadFile("/proc/" + std::to_string(Pid) + "/maps"));
  // Cutting each line at its first slash drops the address range, so a library mapped in several
  // segments is listed once.
  for (std::string Line; std::getline(Maps, Line);)
    for (const char* P : Parts)
      if (Line.find(P) != std::string::npos && std::find(Found.begin(), Found.end(), Line.substr(Line.find('/'))) == Found.end())
        Found.push_back(Line.substr(Line.find('/')));
  return Found;
}

const std::initializer_list<const char*> WebEngineLibraries = {"libQt6WebEngine", "libQt6WebChannel",
                                                                "libtovanmail-webengine"};

}  // namespace

TEST(Startup, RunsCreatesAPrivateStoreAndEndsCleanlyOnTerm) {
  TProgramEnv P;
  TBackgroundProgram App(Program(), {}, P.Env(), P.Home.File("out"), P.Home.File("err"));
  // An early exit also ends the wait, so a crash is reported at once and not after 20 seconds; the
  // next assertion tells the two outcomes apart.
  ASSERT_TRUE(WaitUntil([&] { return FileExists(P.DbFile) || !App.Running(); }, 20000)) << ReadFile(P.Home.File("err"));
  ASSERT_TRUE(App.Running()) << ReadFile(P.Home.File("err"));
  usleep(300000);  // let the window come up
  // With the web view off the web engine is not loaded at all.
  EXPECT_FALSE(MappedFiles(App.Pid(), {"libQt6Widgets"}).empty()) << "the maps were read";
  EXPECT_EQ(MappedFiles(App.Pid(), WebEngineLibraries), std::vector<std::string>{});
  // The mapped libraries have to be read before this signal, since they can be seen only while the
  // process lives.
  App.Signal(SIGTERM);
  EXPECT_EQ(App.Wait(20000), 0) << ReadFile(P.Home.File("err"));

  struct stat St {};
  ASSERT_EQ(stat(P.DataDir.c_str(), &St), 0);
  // The mask drops the file type bits: a folder's mode 040700 becomes 0700.
  EXPECT_EQ(St.st_mode & 0777, 0700u);
  ASSERT_EQ(stat(P.DbFile.c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 0777, 0600u);
  // The store was committed and closed: another program reads the schema.
  const TRunResult Info = RunProgram(BinaryDir() + "/tovanmail-cli", {"db-info", P.DbFile}, P.Env());
  EXPECT_EQ(Info.ExitCode, 0) << Info.Err;
  EXPECT_NE(Info.Out.find("messages\t0"), std::string::npos) << Info.Out;
}

TEST(Startup, StoreThatIsNotADatabaseIsReportedAndLeftAlone) {
  TProgramEnv P;
  ASSERT_TRUE(ForceDirectories(P.DataDir));
  const std::string Junk = "not a database\n";
  WriteFile(P.DbFile, Junk);
  // A program that hangs here is killed after 30 seconds and gives exit code -1, which fails the
  // next check.
  const TRunResult R = RunProgram(Program(), {}, P.Env(), 30000);
  EXPECT_EQ(R.ExitCode, 1);
  EXPECT_NE(R.Err.find("file is not a database"), std::string::npos) << R.Err;
  EXPECT_NE(R.Err.find(P.DbFile), std::string::npos) << R.Err;
  EXPECT_EQ(ReadFile(P.DbFile), Junk);
}

TEST(Startup, ArgumentsThatAreNeitherOptionsNorLinksAreIgnored) {
  TProgramEnv P;
  TBackgroundProgram App(Program(), {"/RESTARTX", "file.txt"}, P.Env(), P.Home.File("out"),
                         P.Home.File("err"));
  ASSERT_TRUE(WaitUntil([&] { return FileExists(P.DbFile) || !App.Running(); }, 20000));
  ASSERT_TRUE(App.Running()) << ReadFile(P.Home.File("err"));
  App.Signal(SIGTERM);
  EXPECT_EQ(App.Wait(20000), 0);
}

TEST(Startup, ShowsItsWindowOnARealDisplayWithTheWebView) {
  TProgramEnv P;
  TXvfb X(P.Home);
  if (X.Display().empty()) GTEST_SKIP() << "no Xvfb";
  std::vector<std::string> Env = P.Env();
  // Removing entries from this list does not unset them in the child, which also inherits the
  // test's own environment. The explicit values pushed below are what override an inherited
  // platform or web view setting.
  std::erase_if(Env, [](const std::string& E) { return E.rfind("QT_QPA_PLATFORM=", 0) == 0 || E.rfind("TOVANMAIL_", 0) == 0; });
  Env.push_back("QT_QPA_PLATFORM=xcb");
  Env.push_back("TOVANMAIL_NO_WEBVIEW=0");
  Env.push_back("DISPLAY=" + X.Display());
  TBackgroundProgram App(Program(), {}, Env, P.Home.File("out"), P.Home.File("err"));
  std::string Tree;
  const bool Shown = WaitUntil(
      [&] {
        Tree = RunProgram("/usr/bin/xwininfo", {"-root", "-tree"}, {"DISPLAY=" + X.Display()}).Out;
        // The wait also ends when the program does, so Shown alone does not prove that a window
        // appeared; the check after it asks for a live process too.
        return Tree.find("\"Tovan Mail\": (\"tovanmail\"") != std::string::npos || !App.Running();
      },
      60000);
  EXPECT_TRUE(Shown && App.Running()) << Tree << ReadFile(P.Home.File("err"));
  EXPECT_EQ(MappedFiles(App.Pid(), {"libtovanmail-webengine", "libQt6WebEngineCore"}).size(), 2u)
      << "the web view's module and the engine are loaded";
  App.Signal(SIGTERM);
  // The error file is read again only after the process has ended, so the search below covers the
  // shutdown as well.
  EXPECT_EQ(App.Wait(60000), 0) << ReadFile(P.Home.File("err"));
  EXPECT_EQ(ReadFile(P.Home.File("err")).find("qt.webenginecontext"), std::string::npos)
      << "the web engine's start-up report stays off unless asked for";
}

TEST(Cli, VersionAndDbInfoUsage) {
  const TRunResult V = RunProgram(BinaryDir() + "/tovanmail-cli", {"--version"});
  EXPECT_EQ(V.ExitCode, 0);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(V.Out.rfind("tovanmail-cli ", 0), 0u) << V.Out;
  const TRunResult U = RunProgram(BinaryDir() + "/tovanmail-cli", {"db-info"});
  EXPECT_EQ(U.ExitCode, 2);
  EXPECT_NE(U.Err.find("db-info DB"), std::string::npos);
}
