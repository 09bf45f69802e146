// "cmake --install" puts the programs, the desktop entry, the icons and the AppStream file where the
// freedesktop.org specifications have desktops and software centres look, and each file validates.
#include <gtest/gtest.h>
#include <unistd.h>

#include "TestSupport.h"
#include "platform/sys/Folders.h"

namespace {

// Installs the build tree into an empty temporary prefix, checks that the expected files are
// there, and lets the desktop and AppStream validators judge them if they are installed. Tool
// looks in two fixed folders and returns an empty string when the program is missing or not
// executable; the test is then skipped for cmake, while a missing validator just drops its own
// check.
std::string Tool(const char* Name) {
  for (const char* Dir : {"/usr/bin/", "/usr/local/bin/"})
    if (access((std::string(Dir) + Name).c_str(), X_OK) == 0) return std::string(Dir) + Name;
  return {};
}

TEST(Install, EveryFileLandsWhereDesktopsLookAndValidates) {
  const std::string CMake = Tool("cmake");
  if (CMake.empty()) GTEST_SKIP() << "no cmake";
  TTempDir Prefix;
  // Copies what has been built already, so BinaryDir must hold a finished build.
  const TRunResult R = RunProgram(CMake, {"--install", BinaryDir(), "--prefix", Prefix.Path()}, {}, 120000);
  ASSERT_EQ(R.ExitCode, 0) << R.Out << R.Err;
  std::vector<std::string> Files = {"bin/tovanmail", "bin/tovanmail-cli", "share/applications/tovanmail.desktop",
                                    "share/metainfo/com.tovanmail.TovanMail.metainfo.xml",
                                    "share/icons/hicolor/scalable/apps/tovanmail.svg"};
  for (int Size : {16, 22, 24, 32, 48, 64, 128, 256})
    Files.push_back("share/icons/hicolor/" + std::to_string(Size) + "x" + std::to_string(Size) + "/apps/tovanmail.png");
  for (const std::string& F : Files) EXPECT_TRUE(FileExists(Prefix.File(F))) << F;
  EXPECT_EQ(access(Prefix.File("bin/tovanmail").c_str(), X_OK), 0);

  if (const std::string V = Tool("desktop-file-validate"); !V.empty()) {
    const TRunResult Check = RunProgram(V, {Prefix.File("share/applications/tovanmail.desktop")});
    EXPECT_EQ(Check.ExitCode, 0) << Check.Out << Check.Err;
    // The validator can print warnings and still exit with 0, so its output has to be empty as
    // well.
    EXPECT_EQ(Check.Out + Check.Err, "");
  }
  if (const std::string A = Tool("appstreamcli"); !A.empty()) {
    // With --no-net the result does not depend on links being reachable.
    const TRunResult Check =
        RunProgram(A, {"validate", "--no-net", Prefix.File("share/metainfo/com.tovanmail.TovanMail.metainfo.xml")});
    EXPECT_EQ(Check.ExitCode, 0) << Check.Out << Check.Err;
  }
  // The installed program runs from its new place.
  const TRunResult Version = RunProgram(Prefix.File("bin/tovanmail"), {"--version"});
  EXPECT_EQ(Version.ExitCode, 0) << Version.Err;
  // rfind from position 0 matches at the start alone, so this accepts whatever version follows the
  // name.
  EXPECT_EQ(Version.Out.rfind("tovanmail ", 0), 0u) << Version.Out;
}

}  // namespace
