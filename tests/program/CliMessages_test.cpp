// tovanmail-cli search on a small store: its flags, its output and its refusals.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "uDB.h"

namespace {

std::string Cli() { return BinaryDir() + "/tovanmail-cli"; }

class CliSearchTest : public ::testing::Test {
protected:
  TTempDir Dir;
  std::string File = Dir.File("tovanmail.db");
  std::string Id[4];

  void SetUp() override {
    TMailDB DB(File);
    DB.Exec("INSERT INTO folders(account_id, path, name, kind) VALUES(1, 'INBOX', 'INBOX', 1), "
            "(2, 'INBOX', 'INBOX', 1)");
    struct {
      int Folder;
      const char* Subject;
      bool Read;
    } Rows[] = {{1, "big deal today", false}, {1, "deal\tor no deal", true}, {2, "big news", false},
                {2, "small deal", true}};
    for (int I = 0; I < 4; ++I) {
      TMsgFull M;
      M.Summary.AccountID = M.Summary.FolderID = Rows[I].Folder;
      M.Summary.Subject = Rows[I].Subject;
      M.Summary.IsRead = Rows[I].Read;
      M.Summary.Date = 45000 + I;
      Id[I] = std::to_string(DB.InsertMessage(M, ""));
    }
  }
  TRunResult Search(std::vector<std::string> Args) {
    Args.insert(Args.begin(), {"search", File});
    return RunProgram(Cli(), Args);
  }
};

}  // namespace

TEST_F(CliSearchTest, PrintsIdAndSubjectPerRowAndTheTimeOnStandardError) {
  struct {
    std::vector<std::string> Args;
    std::string Want;
  } Cases[] = {
      {{"--folder-id", "1", "deal"}, Id[1] + "\tdeal or no deal\n" + Id[0] + "\tbig deal today\n"},
      {{"--folder-id", "1", "--filter", "unread", "deal"}, Id[0] + "\tbig deal today\n"},
      {{"--scope", "all", "deal big"}, ""},  // one argument, one phrase
      {{"--scope", "all", "deal", "big"}, Id[0] + "\tbig deal today\n"},
      {{"--scope", "account", "--account", "2", "big"}, Id[2] + "\tbig news\n"},
      {{"--folder-id", "-1", "--filter", "unread"}, Id[2] + "\tbig news\n" + Id[0] + "\tbig deal today\n"},
      {{"--folder-id", "1", "--deep", "today"}, Id[0] + "\tbig deal today\n"},
      {{"--scope", "all", "nothing"}, ""},
  };
  for (const auto& C : Cases) {
    const TRunResult R = Search(C.Args);
    EXPECT_EQ(R.ExitCode, 0) << R.Err;
    EXPECT_EQ(R.Out, C.Want) << C.Args.back();
    EXPECT_NE(R.Err.find(" ms\n"), std::string::npos) << R.Err;
  }
}

TEST_F(CliSearchTest, WrongUsageIsRefused) {
  for (const std::vector<std::string>& Args : std::vector<std::vector<std::string>>{
           {"--scope", "everywhere", "x"}, {"--filter", "new", "x"}, {"--folder-id", "one", "x"}, {"--bogus"},
           {"--folder-id"}}) {
    const TRunResult R = Search(Args);
    EXPECT_EQ(R.ExitCode, 2) << Args[0];
    EXPECT_TRUE(R.Out.empty());
  }
  EXPECT_EQ(RunProgram(Cli(), {"search"}).ExitCode, 2);
}
