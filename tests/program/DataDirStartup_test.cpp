// The program applies a data-folder move recorded in an earlier run before it opens the store.
#include <gtest/gtest.h>
#include <signal.h>

#include "TestSupport.h"
#include "platform/sys/Folders.h"

namespace {

// Runs the program in a throwaway home whose datamap.ini tells it where the data folder is and
// whether a move is pending. One test records a move, starts the program and checks that store and
// ini file have both changed; the other points at a folder without a store and checks that none is
// created. Home has to stay declared before ConfigDir, whose initialiser reads its path.
struct TProgramEnv {
  TTempDir Home;
  std::string ConfigDir = Home.Path() + "/data/TovanMailPro/";
  std::vector<std::string> Env() const {
    return {"HOME=" + Home.Path(),          "XDG_DATA_HOME=" + Home.Path() + "/data",
            "XDG_CONFIG_HOME=" + Home.Path() + "/config", "XDG_CACHE_HOME=" + Home.Path() + "/cache",
            "XDG_RUNTIME_DIR=" + Home.Path(), "QT_QPA_PLATFORM=offscreen", "TOVANMAIL_NO_WEBVIEW=1",
            "DBUS_SESSION_BUS_ADDRESS="};
  }
  TRunResult Cli(const std::vector<std::string>& Args) const {
    return RunProgram(BinaryDir() + "/tovanmail-cli", Args, Env());
  }
  // A failed ASSERT here returns from this method alone; the calling test carries on.
  void WriteIni(const std::string& Dir, const std::string& Pending, const std::string& Mode) const {
    ASSERT_TRUE(ForceDirectories(ConfigDir));
    WriteFile(ConfigDir + "datamap.ini", "[data]\ndir=" + Dir + "\npending=" + Pending + "\nmode=" + Mode + "\n");
  }
};

std::string Program() { return BinaryDir() + "/tovanmail"; }

}  // namespace

TEST(DataDirStartup, PendingMoveIsCarriedOutAndTheStoreOpensThere) {
  TProgramEnv P;
  ASSERT_TRUE(ForceDirectories(P.ConfigDir));
  // The marker tells the moved store from a new, empty one at the destination.
  ASSERT_EQ(P.Cli({"settings", "set", P.ConfigDir + "tovanmail.db", "marker", "oud"}).ExitCode, 0);
  const std::string Dest = P.Home.Path() + "/schijf/Tovan/";
  P.WriteIni("", Dest, "move");

  TBackgroundProgram App(Program(), {}, P.Env(), P.Home.File("out"), P.Home.File("err"));
  // The -wal file beside the store shows that the program has opened it in the new place. The wait
  // also ends when the program dies, so a failed start does not cost the full 20 seconds; the next
  // check tells the two cases apart.
  ASSERT_TRUE(WaitUntil([&] { return FileExists(Dest + "tovanmail.db-wal") || !App.Running(); }, 20000))
      << ReadFile(P.Home.File("err"));
  ASSERT_TRUE(App.Running()) << ReadFile(P.Home.File("err"));
  App.Signal(SIGTERM);
  EXPECT_EQ(App.Wait(20000), 0) << ReadFile(P.Home.File("err"));

  EXPECT_FALSE(FileExists(P.ConfigDir + "tovanmail.db"));
  EXPECT_EQ(P.Cli({"settings", "get", Dest + "tovanmail.db", "marker"}).Out, "oud\n");
  const std::string Ini = ReadFile(P.ConfigDir + "datamap.ini");
  EXPECT_NE(Ini.find("dir=" + Dest), std::string::npos) << Ini;
  // An emptied pending entry keeps the next start from attempting the move again.
  EXPECT_NE(Ini.find("pending=\n"), std::string::npos) << Ini;
}

// Without a screen nobody can answer the question, so the program stops and creates nothing.
TEST(DataDirStartup, UnreachableFolderWithoutAScreenStopsAndCreatesNoStore) {
  TProgramEnv P;
  const std::string Drive = P.Home.Path() + "/usb/";
  ASSERT_TRUE(ForceDirectories(Drive));  // the empty mount point of a drive that is not connected
  P.WriteIni(Drive, "", "");
  const TRunResult R = RunProgram(Program(), {}, P.Env(), 30000);
  EXPECT_EQ(R.ExitCode, 0);
  EXPECT_NE(R.Err.find("De gegevensmap van Tovan Mail is niet bereikbaar:\n" + Drive), std::string::npos) << R.Err;
  // Neither the mount point nor the default folder may get a store.
  EXPECT_FALSE(FileExists(Drive + "tovanmail.db"));
  EXPECT_FALSE(FileExists(P.ConfigDir + "tovanmail.db"));
}
