// The program's options as a newcomer tries them: help and version without a display, wrong usage
// refused with exit code 2, and --db, --lang and --theme taken by the main window.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/sys/Folders.h"

namespace {

std::string Program() { return BinaryDir() + "/tovanmail"; }

// No display at all: the X platform with nowhere to connect to. A start that reached for a window
// would abort.
std::vector<std::string> WithoutDisplay(const TTempDir& Home) {
  std::vector<std::string> Env = IsolatedProgramEnv(Home.Path());
  std::erase_if(Env, [](const std::string& E) { return E.rfind("QT_QPA_PLATFORM=", 0) == 0; });
  for (const char* V : {"QT_QPA_PLATFORM=xcb", "DISPLAY=", "WAYLAND_DISPLAY="}) Env.push_back(V);
  return Env;
}

uint32_t BigEndian32(const std::string& S, size_t At) {
  return uint32_t(uint8_t(S[At])) << 24 | uint32_t(uint8_t(S[At + 1])) << 16 | uint32_t(uint8_t(S[At + 2])) << 8 |
         uint32_t(uint8_t(S[At + 3]));
}

}  // namespace

TEST(CommandLine, OptionsAnswerWithoutADisplayOnTheRightStream) {
  TTempDir Home;
  struct {
    std::vector<std::string> Args;
    int Exit;
    const char* Out;  // in standard output; null: standard output stays empty
    const char* Err;  // in standard error; null: standard error stays empty
  } Cases[] = {
      {{"--help"}, 0, "usage: tovanmail [OPTION]", nullptr},
      {{"-h"}, 0, "--theme NAME", nullptr},
      {{"--accounts", "--help"}, 0, "--addressbook", nullptr},
      {{"--version"}, 0, "tovanmail 1.", nullptr},
      {{"--bogus"}, 2, nullptr, "unknown option --bogus"},
      {{"-x"}, 2, nullptr, "unknown option -x"},
      {{"--db"}, 2, nullptr, "--db needs a value (DB)"},
      {{"--lang", "xx"}, 2, nullptr, "no interface language \"xx\""},
      {{"--theme", "Paars"}, 2, nullptr, "the themes are Nachtblauw"},
      {{"--message", "12a"}, 2, nullptr, "--message needs a message number"},
      {{"--gallery", "--db", "x.db"}, 2, nullptr, "--db does not go with --gallery"},
      {{"--view", "a.eml", "--shot", "a.png"}, 2, nullptr, "--shot does not go with the viewer"},
      {{"--view", "a.eml", "--message", "3"}, 2, nullptr, "cannot be combined"},
      {{"--accounts", "--addressbook"}, 2, nullptr, "--addressbook cannot be combined"},
      {{"--accounts", "mailto:anne@example.org"}, 2, nullptr, "a mailto: link opens in the main window"},
  };
  for (const auto& C : Cases) {
    std::string Shown;
    for (const auto& A : C.Args) Shown += A + " ";
    const TRunResult R = RunProgram(Program(), C.Args, WithoutDisplay(Home), 15000);
    EXPECT_EQ(R.ExitCode, C.Exit) << Shown << R.Err;
    if (C.Out)
      EXPECT_NE(R.Out.find(C.Out), std::string::npos) << Shown << "\n" << R.Out;
    else
      EXPECT_EQ(R.Out, "") << Shown;
    if (C.Err) {
      EXPECT_NE(R.Err.find(C.Err), std::string::npos) << Shown << "\n" << R.Err;
      EXPECT_NE(R.Err.find("tovanmail --help"), std::string::npos) << Shown << "\n" << R.Err;
    } else {
      EXPECT_EQ(R.Err, "") << Shown;
    }
  }
  EXPECT_FALSE(FileExists(Home.Path() + "/data/TovanMailPro")) << "no option above may create a store";
}

// The main window on a store named with --db, in the language and theme asked for; the store keeps
// the theme it had, and the data folder's store is never made.
TEST(CommandLine, TheMainWindowTakesDbLangAndTheme) {
  TTempDir Home;
  const std::string Db = Home.File("other.db");
  const std::string Cli = BinaryDir() + "/tovanmail-cli";
  ASSERT_EQ(RunProgram(Cli, {"settings", "set", Db, "theme", "Woud"}, IsolatedProgramEnv(Home.Path())).ExitCode, 0);
  std::string Pictures[2];
  const char* Themes[2] = {"Licht", "Middernacht"};
  for (int I = 0; I < 2; ++I) {
    const std::string Shot = Home.File(std::string(Themes[I]) + ".png");
    const TRunResult R = RunProgram(Program(), {"--db", Db, "--lang", "de", "--theme", Themes[I], "--shot", Shot},
                                    IsolatedProgramEnv(Home.Path()), 60000);
    ASSERT_EQ(R.ExitCode, 0) << R.Err;
    Pictures[I] = ReadFile(Shot);
    ASSERT_GT(Pictures[I].size(), 24u) << R.Err;
    EXPECT_GE(BigEndian32(Pictures[I], 16), 640u) << "width";
  }
  EXPECT_NE(Pictures[0], Pictures[1]) << "the theme changed what the window shows";
  const TRunResult Theme = RunProgram(Cli, {"settings", "get", Db, "theme"}, IsolatedProgramEnv(Home.Path()));
  EXPECT_EQ(Theme.Out, "Woud\n") << "a theme for one run is not stored";
  EXPECT_FALSE(FileExists(Home.Path() + "/data/TovanMailPro/tovanmail.db"));
}
