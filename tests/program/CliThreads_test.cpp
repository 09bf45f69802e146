// tovanmail-cli threads: one line per conversation, of the whole store or one folder.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "uDB.h"

namespace {

// Fills a store with four messages through TMailDB, then runs the command-line program on that
// file and compares its whole output with the expected text. The ids handed out on insertion are
// kept, since the expected lines begin with the id of a conversation's oldest message.
std::string Cli() { return BinaryDir() + "/tovanmail-cli"; }

TEST(CliThreads, PrintsEachConversationWithItsMessageIDsOldestFirst) {
  TTempDir Dir;
  const std::string File = Dir.File("tovanmail.db");
  std::vector<int32_t> Ids;
  {
    // The inner scope closes this connection before the program opens the same file.
    TMailDB DB(File);
    DB.Exec("INSERT INTO folders(account_id, path, name, kind) VALUES(1, 'INBOX', 'INBOX', 1), (1, 'Sent', 'Sent', 2)");
    struct {
      int Folder;
      const char *MsgId, *Refs;
    } Rows[] = {{1, "<a@x>", ""}, {2, "<b@x>", "<a@x>"}, {1, "<c@x>", "<a@x> <b@x>"}, {1, "<d@x>", ""}};
    for (int I = 0; I < 4; ++I) {
      TMsgFull M;
      M.Summary.AccountID = 1;
      M.Summary.FolderID = Rows[I].Folder;
      M.Summary.Date = 45000 + I;
      M.MessageID = Rows[I].MsgId;
      M.References = Rows[I].Refs;
      Ids.push_back(DB.InsertMessage(M, ""));
    }
  }
  const std::string A = std::to_string(Ids[0]), D = std::to_string(Ids[3]);
  struct {
    std::vector<std::string> Args;
    // Message b sits in folder 2, so with folder 1 asked for the count drops from 3 to 2, while c
    // stays grouped with a.
    std::string Want;
  } Cases[] = {
      {{"threads", File}, A + "\t3\t<a@x>\t<b@x>\t<c@x>\n" + D + "\t1\t<d@x>\n"},
      {{"threads", File, "--folder-id", "1"}, A + "\t2\t<a@x>\t<c@x>\n" + D + "\t1\t<d@x>\n"},
  };
  for (const auto& C : Cases) {
    const TRunResult R = RunProgram(Cli(), C.Args);
    EXPECT_EQ(R.ExitCode, 0) << R.Err;
    EXPECT_EQ(R.Out, C.Want);
  }
  for (const std::vector<std::string>& Bad : std::vector<std::vector<std::string>>{
           {"threads"}, {"threads", File, "--folder-id", "x"}, {"threads", File, "--bogus"}})
    EXPECT_EQ(RunProgram(Cli(), Bad).ExitCode, 2);
}

}  // namespace
