// "tovanmail --accounts", "--addressbook" and "--settings" open that dialog alone over the user's
// store and end cleanly when asked to.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "TestSupport.h"
#include "platform/sys/Folders.h"

TEST(StandaloneDialogs, EachDialogRunsOverTheStoreAndEndsOnTerm) {
  for (const char* Arg : {"--accounts", "--addressbook", "--settings"}) {
    TTempDir Home;
    const std::string Db = Home.Path() + "/data/TovanMailPro/tovanmail.db";
    TBackgroundProgram App(BinaryDir() + "/tovanmail", {Arg}, IsolatedProgramEnv(Home.Path()), Home.File("out"),
                           Home.File("err"));
    ASSERT_TRUE(WaitUntil([&] { return FileExists(Db) || !App.Running(); }, 20000)) << ReadFile(Home.File("err"));
    usleep(500000);  // the dialog comes up
    ASSERT_TRUE(App.Running()) << Arg << ": " << ReadFile(Home.File("err"));
    App.Signal(SIGTERM);
    EXPECT_EQ(App.Wait(20000), 0) << Arg << ": " << ReadFile(Home.File("err"));
  }
}
