// The stand-alone viewer of the built program: a message file, a message from a store, and what it
// says when either is missing.
#include <gtest/gtest.h>
#include <signal.h>

#include "TestSupport.h"
#include "platform/sys/Folders.h"
#include "uDB.h"
#include "uMime.h"

namespace {

// Starts the built program as a viewer, once on a message file and once on a message in a store,
// and checks that it stays up, ends with code 0 on SIGTERM and names what is missing. The
// offscreen tests go through one helper that pauses, signals and hands back exit code and error
// text; the last test looks for the window title on a virtual X server. All of them need the test
// corpus for their sample message.
std::string Program() { return BinaryDir() + "/tovanmail"; }
std::string Sample() { return CorpusDir() + "/mail-parser-rs/eml/legacy/035.eml"; }

// Runs until the window is up, then ends it as a desktop would; the exit code.
int RunsUntilTerminated(const TTempDir& Home, const std::vector<std::string>& Args, std::string& Err) {
  TBackgroundProgram App(Program(), Args, IsolatedProgramEnv(Home.Path()), Home.File("out"), Home.File("err"));
  // A viewer on a message file makes no store whose appearance could be polled, so a fixed pause
  // stands in for the window coming up.
  usleep(1500000);
  Err = ReadFile(Home.File("err"));
  // The value -2 keeps an early exit apart from a real exit code and from the -1 that Wait gives
  // after a kill or a signal.
  if (!App.Running()) return -2;
  App.Signal(SIGTERM);
  const int Rc = App.Wait(20000);
  // This second read adds what was printed during shutdown.
  Err = ReadFile(Home.File("err"));
  return Rc;
}

}  // namespace

TEST(Viewer, ShowsAMessageFileWithoutAStoreOrTheMainWindow) {
  TOVAN_NEED_CORPUS();
  TTempDir Home;
  std::string Err;
  EXPECT_EQ(RunsUntilTerminated(Home, {"--view", Sample()}, Err), 0) << Err;
  EXPECT_FALSE(FileExists(Home.Path() + "/data/TovanMailPro/tovanmail.db")) << "the viewer made no store";

  const TRunResult Missing = RunProgram(Program(), {"--view", Home.File("nope.eml")}, IsolatedProgramEnv(Home.Path()));
  EXPECT_EQ(Missing.ExitCode, 1);
  EXPECT_NE(Missing.Err.find("nope.eml cannot be read"), std::string::npos) << Missing.Err;
}

TEST(Viewer, ShowsAStoredMessageById) {
  TOVAN_NEED_CORPUS();
  TTempDir Home;
  const std::string Db = Home.File("mail.db");
  int32_t Id = 0;
  {
    // The inner block ends the life of DB before the program opens the same file.
    TMailDB DB(Db);
    TAccount A;
    A.Name = "Werk";
    A.Email = "jan@example.org";
    A.Color = RGB(200, 40, 40);
    // The account is saved first because its ID is used below for the message and for its folder.
    DB.SaveAccount(A);
    TMsgFull M;
    const std::string Raw = ReadFile(Sample());
    ParseRawMail(Raw, M);
    M.Summary.AccountID = A.ID;
    M.Summary.FolderID = DB.EnsureFolder(A.ID, "INBOX", "INBOX", fkInbox, "/");
    Id = DB.InsertMessage(M, Raw);
  }
  std::string Err;
  EXPECT_EQ(RunsUntilTerminated(Home, {"--db", Db, "--message", std::to_string(Id)}, Err), 0) << Err;
  const TRunResult Missing = RunProgram(Program(), {"--db", Db, "--message", "999"}, IsolatedProgramEnv(Home.Path()));
  EXPECT_EQ(Missing.ExitCode, 1);
  EXPECT_NE(Missing.Err.find("message 999 is not in the store"), std::string::npos) << Missing.Err;
}

TEST(Viewer, OpensItsWindowOnARealDisplayWithTheWebView) {
  TOVAN_NEED_CORPUS();
  TTempDir Home;
  TXvfb X(Home);
  if (X.Display().empty()) GTEST_SKIP() << "no Xvfb";
  std::vector<std::string> Env = IsolatedProgramEnv(Home.Path());
  std::erase_if(Env, [](const std::string& E) { return E.rfind("QT_QPA_PLATFORM=", 0) == 0 || E.rfind("TOVANMAIL_", 0) == 0; });
  Env.push_back("QT_QPA_PLATFORM=xcb");
  Env.push_back("DISPLAY=" + X.Display());
  TBackgroundProgram App(Program(), {"--view", Sample()}, Env, Home.File("out"), Home.File("err"));
  std::string Tree;
  const bool Shown = WaitUntil(
      [&] {
        Tree = RunProgram("/usr/bin/xwininfo", {"-root", "-tree"}, {"DISPLAY=" + X.Display()}).Out;
        // Only the end of the title is compared, because the part before the dash depends on the
        // language.
        return Tree.find(" — Tovan Mail\": (\"tovanmail\"") != std::string::npos || !App.Running();  // "Bericht", translated
      },
      60000);
  EXPECT_TRUE(Shown && App.Running()) << Tree << ReadFile(Home.File("err"));
  usleep(1500000);  // the page loads in the web view
  EXPECT_TRUE(App.Running()) << ReadFile(Home.File("err"));
  App.Signal(SIGTERM);
  EXPECT_EQ(App.Wait(60000), 0) << ReadFile(Home.File("err"));
}
