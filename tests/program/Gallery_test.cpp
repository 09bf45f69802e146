// The widget gallery starts without a store or a running copy, shows every section and can save
// a picture of itself.
#include <gtest/gtest.h>

#include <QImage>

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

// An X screen shorter than the page: the picture still holds all of it, drawn, not the black of
// the screen's missing rows.
TEST(Gallery, SavesTheWholePageOnAScreenShorterThanIt) {
  TTempDir Home;
  if (!FileExists("/usr/bin/Xvfb")) GTEST_SKIP() << "no Xvfb";
  TBackgroundProgram X("/usr/bin/Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x900x24"}, {},
                       Home.File("xvfb.out"), Home.File("xvfb.err"));
  ASSERT_TRUE(WaitUntil([&] { return ReadFile(Home.File("xvfb.out")).find('\n') != std::string::npos; }, 30000));
  const std::string N = ReadFile(Home.File("xvfb.out"));
  std::vector<std::string> Env = IsolatedProgramEnv(Home.Path());
  std::erase_if(Env, [](const std::string& E) { return E.rfind("QT_QPA_PLATFORM=", 0) == 0; });
  Env.push_back("QT_QPA_PLATFORM=xcb");
  Env.push_back("DISPLAY=:" + N.substr(0, N.find('\n')));
  const std::string Shot = Home.File("short.png");
  const TRunResult R = RunProgram(BinaryDir() + "/tovanmail", {"--gallery", "--shot", Shot}, Env, 60000);
  ASSERT_EQ(R.ExitCode, 0) << R.Err;
  QImage Picture;
  ASSERT_TRUE(Picture.load(QString::fromStdString(Shot))) << R.Err;
  EXPECT_GT(Picture.height(), 1200) << "the whole page, not the screen's 900 rows";
  int64_t Black = 0, Pixels = 0;
  for (int Y = Picture.height() / 2; Y < Picture.height(); Y += 3)
    for (int X = 0; X < Picture.width(); X += 3, ++Pixels)
      if ((Picture.pixel(X, Y) & 0xFFFFFF) == 0) ++Black;
  EXPECT_LT(Black * 100, Pixels) << "the lower half is drawn, not left black";
}

// The environment of a gallery on the display of X.
static std::vector<std::string> OnDisplay(const TTempDir& Home, const TXvfb& X) {
  std::vector<std::string> Env = IsolatedProgramEnv(Home.Path());
  std::erase_if(Env, [](const std::string& E) { return E.rfind("QT_QPA_PLATFORM=", 0) == 0; });
  Env.push_back("QT_QPA_PLATFORM=xcb");
  Env.push_back("DISPLAY=" + X.Display());
  return Env;
}

// What a screen reader sees of the kit's controls on a real X display: roles, names, a working toggle.
TEST(Gallery, ControlsReachTheAccessibilityTree) {
  TTempDir Home;
  TXvfb X(Home);
  if (X.Display().empty()) GTEST_SKIP() << "no Xvfb";
  const TRunResult R = RunProgram("/usr/bin/dbus-run-session",
                                  {"--", "/usr/bin/python3", SourceDir() + "/tests/program/support/gallery_atspi.py",
                                   BinaryDir() + "/tovanmail"},
                                  OnDisplay(Home, X), 90000);
  EXPECT_EQ(R.ExitCode, 0) << R.Out << R.Err;
  EXPECT_NE(R.Out.find("ok"), std::string::npos) << R.Out << R.Err;
}

// A dark theme asks the window manager for a dark frame; a light one asks for nothing.
TEST(Gallery, DarkThemeHintsADarkFrameOnX11) {
  TTempDir Home;
  TXvfb X(Home);
  if (X.Display().empty()) GTEST_SKIP() << "no Xvfb";
  for (const auto& [Theme, Want] : {std::pair{"Nachtblauw", "dark"}, std::pair{"Licht", "none"}}) {
    const TRunResult R = RunProgram("/usr/bin/python3",
                                    {SourceDir() + "/tests/program/support/gallery_frame.py", BinaryDir() + "/tovanmail", Theme},
                                    OnDisplay(Home, X), 60000);
    EXPECT_EQ(R.ExitCode, 0) << R.Err;
    EXPECT_EQ(R.Out, std::string(Want) + "\n") << Theme << ": " << R.Err;
  }
}
