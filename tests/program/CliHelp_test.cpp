// tovanmail-cli's help: asked for, the usage goes to standard output with success; wrong usage
// still gets it on standard error with exit code 2.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "TestSupport.h"

namespace {

std::string Cli() { return BinaryDir() + "/tovanmail-cli"; }

bool Exists(const std::string& Path) {
  struct stat St{};
  return stat(Path.c_str(), &St) == 0;
}

}  // namespace

TEST(CliHelp, AskedForHelpIsUsageOnStandardOutput) {
  TTempDir Dir;
  const std::string DB = Dir.File("never.db");
  struct {
    std::vector<std::string> Args;
    const char* Want;     // in the output
    const char* NotWant;  // another command's line, absent where one command was asked about
  } Cases[] = {
      {{"--help"}, "tovanmail-cli sync DB", nullptr},
      {{"-h"}, "tovanmail-cli translate DB", nullptr},
      {{"sync", "--help"}, "usage: tovanmail-cli sync DB [--mode", "translate"},
      {{"account", "add", "--help"}, "tovanmail-cli account add DB --name", "sync DB"},
      {{"send", DB, "--account", "1", "--help"}, "usage: tovanmail-cli send DB --account", "import"},
  };
  for (const auto& C : Cases) {
    const TRunResult R = RunProgram(Cli(), C.Args);
    EXPECT_EQ(R.ExitCode, 0) << C.Args[0] << R.Err;
    EXPECT_NE(R.Out.find(C.Want), std::string::npos) << C.Args[0] << "\n" << R.Out;
    if (C.NotWant) {
      EXPECT_EQ(R.Out.find(C.NotWant), std::string::npos) << C.Args[0] << "\n" << R.Out;
    }
    EXPECT_EQ(R.Err, "") << C.Args[0];
  }
  EXPECT_FALSE(Exists(DB)) << "help opened the store";
}

TEST(CliHelp, WrongUsageIsUsageOnStandardErrorWithCode2) {
  const std::vector<std::vector<std::string>> Cases = {
      {}, {"nosuch"}, {"sync", "--bogus"}, {"search", "--help-me", "x.db"}, {"settings", "frob"}};
  for (const auto& Args : Cases) {
    const TRunResult R = RunProgram(Cli(), Args);
    const std::string Shown = Args.empty() ? "(none)" : Args[0];
    EXPECT_EQ(R.ExitCode, 2) << Shown;
    EXPECT_EQ(R.Out, "") << Shown;
    EXPECT_NE(R.Err.find("usage: tovanmail-cli"), std::string::npos) << Shown << "\n" << R.Err;
  }
}
