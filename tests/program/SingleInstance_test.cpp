// Two real copies of the program: later starts hand their request to the running one and end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include "TestSupport.h"
#include "platform/sys/Folders.h"

namespace {

std::string Program() { return BinaryDir() + "/tovanmail"; }

// One user's folders, and the copies of the program started in them.
struct TUser {
  TTempDir Home;
  std::vector<std::string> Env = WithProbe(IsolatedProgramEnv(Home.Path()));
  std::string DbFile = Home.Path() + "/data/TovanMailPro/tovanmail.db";
  int Started = 0;

  // A store with an account: without one the first start welcomes the user, and links and show
  // requests wait until that dialog is answered.
  TUser() {
    ForceDirectories(Home.Path() + "/data/TovanMailPro");
    const TRunResult Add =
        RunProgram(BinaryDir() + "/tovanmail-cli",
                   {"account", "add", DbFile, "--name", "Werk", "--email", "ik@example.org", "--proto", "imap",
                    "--in-host", "127.0.0.1", "--in-port", "1", "--in-security", "none", "--in-user", "ik"},
                   Env);
    EXPECT_EQ(Add.ExitCode, 0) << Add.Err;
  }
  static std::vector<std::string> WithProbe(std::vector<std::string> Env) {
    Env.push_back("TOVANMAIL_STARTUP_PROBE=1");  // says when the window is up
    return Env;
  }

  struct TCopy {
    std::unique_ptr<TBackgroundProgram> Process;
    std::string ErrFile;
    std::string Err() const { return ReadFile(ErrFile); }
    bool ErrHas(const std::string& S) const { return Err().find(S) != std::string::npos; }
  };

  TCopy Start(const std::vector<std::string>& Args) {
    TCopy C;
    const std::string N = std::to_string(++Started);
    C.ErrFile = Home.File("err" + N);
    C.Process = std::make_unique<TBackgroundProgram>(Program(), Args, Env, Home.File("out" + N), C.ErrFile);
    return C;
  }
  // A copy that runs with its window up.
  TCopy StartRunning(const std::vector<std::string>& Args = {}) {
    TCopy C = Start(Args);
    EXPECT_TRUE(WaitUntil([&] { return C.ErrHas("main window shown") || !C.Process->Running(); }, 20000)) << C.Err();
    EXPECT_TRUE(C.Process->Running()) << C.Err();
    return C;
  }
  TRunResult RunSecond(const std::vector<std::string>& Args) { return RunProgram(Program(), Args, Env, 15000); }
  static void Stop(TCopy& C) {
    C.Process->Signal(SIGTERM);
    EXPECT_EQ(C.Process->Wait(20000), 0) << C.Err();
  }
};

}  // namespace

TEST(TwoCopies, ASecondStartHandsItsMailtoLinkToTheRunningCopy) {
  TUser U;
  auto First = U.StartRunning();
  const std::string Link = "mailto:anne@example.org?subject=Hallo%20daar&body=regel1%0D%0Aregel2";
  const TRunResult Second = U.RunSecond({"\"" + Link + "\""});
  EXPECT_EQ(Second.ExitCode, 0) << Second.Err;
  EXPECT_TRUE(WaitUntil([&] { return First.ErrHas("mailto link received: " + Link + "\n"); }, 10000)) << First.Err();
  EXPECT_FALSE(First.ErrHas("show request")) << "a link alone is opened, not a show request";
  EXPECT_FALSE(FileExists(U.Home.Path() + "/TovanMail/TovanMailPro_mailto.txt")) << "the queue was taken";
  TUser::Stop(First);
}

TEST(TwoCopies, ASecondStartWithoutArgumentsBringsTheRunningCopyForward) {
  TUser U;
  auto First = U.StartRunning();
  for (int I = 0; I < 2; ++I) {
    const TRunResult Second = U.RunSecond({});
    EXPECT_EQ(Second.ExitCode, 0) << Second.Err;
    EXPECT_TRUE(WaitUntil([&] { return First.ErrHas("show request received"); }, 10000)) << First.Err();
  }
  EXPECT_TRUE(First.Process->Running());
  TUser::Stop(First);
}

TEST(TwoCopies, AKilledHolderDoesNotBlockTheNextStart) {
  TUser U;
  auto First = U.StartRunning();
  First.Process->Signal(SIGKILL);
  First.Process->Wait(10000);
  const std::string Link = "mailto:bert@example.org";
  auto Next = U.Start({Link});
  // It became the running copy: it opens its own link and keeps running.
  EXPECT_TRUE(WaitUntil([&] { return Next.ErrHas("mailto link received: " + Link); }, 20000)) << Next.Err();
  EXPECT_TRUE(Next.Process->Running()) << Next.Err();
  TUser::Stop(Next);
}

TEST(TwoCopies, ARestartWaitsForThePreviousCopyToEnd) {
  TUser U;
  auto First = U.StartRunning();
  const std::string Link = "mailto:carla@example.org";
  auto Restarted = U.Start({"/RESTART", Link});
  usleep(1500000);
  EXPECT_TRUE(Restarted.Process->Running()) << "waits instead of handing over at once: " << Restarted.Err();
  EXPECT_FALSE(First.ErrHas("mailto link received"));
  TUser::Stop(First);
  EXPECT_TRUE(WaitUntil([&] { return Restarted.ErrHas("mailto link received: " + Link); }, 20000)) << Restarted.Err();
  EXPECT_TRUE(Restarted.Process->Running());
  TUser::Stop(Restarted);
}

TEST(TwoCopies, AHandOffThatCannotBeWrittenIsReportedNotLost) {
  TUser U;
  auto First = U.StartRunning();
  // Someone keeps the queue locked longer than a second start retries.
  const std::string QueueLock = U.Home.Path() + "/TovanMail/TovanMailPro_mailto.lock";
  const int Fd = open(QueueLock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(Fd, 0);
  ASSERT_EQ(flock(Fd, LOCK_EX), 0);
  const TRunResult Second = U.RunSecond({"mailto:dirk@example.org"});
  close(Fd);
  EXPECT_EQ(Second.ExitCode, 1);
  EXPECT_NE(Second.Err.find("could not be handed"), std::string::npos) << Second.Err;
  TUser::Stop(First);
}

// Tools of their own: a picture of the main window, the gallery and the stand-alone dialogs run
// beside the running copy over the same store, instead of handing a show request to it.
TEST(TwoCopies, ToolsRunBesideTheRunningCopy) {
  TUser U;
  auto First = U.StartRunning();
  const std::string Shot = U.Home.File("main.png");
  const TRunResult Picture = U.RunSecond({"--shot", Shot});
  EXPECT_EQ(Picture.ExitCode, 0) << Picture.Err;
  EXPECT_EQ(ReadFile(Shot).substr(1, 3), "PNG") << Picture.Err;
  const std::string GalleryShot = U.Home.File("gallery.png");
  const TRunResult Gallery = RunProgram(Program(), {"--gallery", "--shot", GalleryShot}, U.Env, 60000);
  EXPECT_EQ(Gallery.ExitCode, 0) << Gallery.Err;
  EXPECT_EQ(ReadFile(GalleryShot).substr(1, 3), "PNG") << Gallery.Err;
  for (const char* Dialog : {"--accounts", "--addressbook"}) {
    auto Tool = U.Start({Dialog});
    usleep(1500000);
    EXPECT_TRUE(Tool.Process->Running()) << Dialog << " ran as its own process: " << Tool.Err();
    TUser::Stop(Tool);
  }
  EXPECT_FALSE(First.ErrHas("show request")) << "no tool was handed to the running copy";
  // The main window itself is still handed over, saying what could not be applied.
  const TRunResult Main = U.RunSecond({"--theme", "Licht"});
  EXPECT_EQ(Main.ExitCode, 0) << Main.Err;
  EXPECT_NE(Main.Err.find("already running; --db, --lang and --theme apply when it starts"), std::string::npos)
      << Main.Err;
  EXPECT_TRUE(WaitUntil([&] { return First.ErrHas("show request received"); }, 10000)) << First.Err();
  TUser::Stop(First);
}
