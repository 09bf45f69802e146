// The widget gallery starts without a store or a running copy, shows every section and can save
// a picture of itself.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/sys/Folders.h"

namespace {

uint32_t BigEndian32(const std::string& S, size_t At) {
  return uint32_t(uint8_t(S[At])) << 24 | uint32_t(uint8_t(S[At + 1])) << 16 | uint32_t(uint8_t(S[At + 2])) << 8 |
         uint32_t(uint8_t(S[At + 3]));
}

}  // namespace

TEST(Gallery, SavesAPictureOfEveryThemeChoiceWithoutTouchingTheStore) {
  TTempDir Home;
  for (const char* Theme : {"Licht", "Nachtblauw"}) {
    const std::string Shot = Home.File(std::string(Theme) + ".png");
    const TRunResult R = RunProgram(BinaryDir() + "/tovanmail",
                                    {"--gallery", "--theme", Theme, "--lang", "fr", "--shot", Shot},
                                    IsolatedProgramEnv(Home.Path()), 60000);
    ASSERT_EQ(R.ExitCode, 0) << R.Err;
    const std::string Png = ReadFile(Shot);
    ASSERT_GT(Png.size(), 24u) << R.Err;
    EXPECT_EQ(Png.substr(1, 3), "PNG");
    EXPECT_EQ(BigEndian32(Png, 16), 1200u) << "width";
    EXPECT_GT(BigEndian32(Png, 20), 1200u) << "the whole page, not one screen of it";
  }
  EXPECT_FALSE(FileExists(Home.Path() + "/data/TovanMailPro/tovanmail.db")) << "the gallery opens no store";
}

// What a screen reader sees of the kit's controls on a real X display: roles, names, a working toggle.
TEST(Gallery, ControlsReachTheAccessibilityTree) {
  TTempDir Home;
  std::vector<std::string> Env = IsolatedProgramEnv(Home.Path());
  Env.push_back("QT_QPA_PLATFORM=xcb");
  const TRunResult R = RunProgram("/usr/bin/xvfb-run",
                                  {"-a", "/usr/bin/dbus-run-session", "--", "/usr/bin/python3",
                                   SourceDir() + "/tests/program/support/gallery_atspi.py", BinaryDir() + "/tovanmail"},
                                  Env, 90000);
  EXPECT_EQ(R.ExitCode, 0) << R.Out << R.Err;
  EXPECT_NE(R.Out.find("ok"), std::string::npos) << R.Out << R.Err;
}

// A dark theme asks the window manager for a dark frame; a light one asks for nothing.
TEST(Gallery, DarkThemeHintsADarkFrameOnX11) {
  TTempDir Home;
  for (const auto& [Theme, Want] : {std::pair{"Nachtblauw", "dark"}, std::pair{"Licht", "none"}}) {
    const TRunResult R = RunProgram("/usr/bin/xvfb-run",
                                    {"-a", "/usr/bin/python3", SourceDir() + "/tests/program/support/gallery_frame.py",
                                     BinaryDir() + "/tovanmail", Theme},
                                    IsolatedProgramEnv(Home.Path()), 60000);
    EXPECT_EQ(R.ExitCode, 0) << R.Err;
    EXPECT_EQ(R.Out, std::string(Want) + "\n") << Theme << ": " << R.Err;
  }
}
