// tovanmail-cli import of Outlook data files: the corpus files into one account, a second run,
// and a damaged file.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "uDB.h"

namespace {

std::string Cli() { return BinaryDir() + "/tovanmail-cli"; }
std::string Pst(const std::string& Name) { return CorpusDir() + "/pst/" + Name + ".pst"; }

class CliImportOutlook : public ::testing::Test {
protected:
  TTempDir Dir;
  std::string File = Dir.File("tovanmail.db");
  // Import passes --account 1, which relies on this being the first account saved in a new store.
  // DB closes at the end of the method, before the program opens the same file.
  void SetUp() override {
    TMailDB DB(File);
    TAccount A;
    A.Name = A.Email = "me@example.org";
    DB.SaveAccount(A);
  }
  TRunResult Import(const std::vector<std::string>& Files) {
    std::vector<std::string> Args{"import", File, "--account", "1"};
    Args.insert(Args.end(), Files.begin(), Files.end());
    return RunProgram(Cli(), Args);
  }
};

}  // namespace

TEST_F(CliImportOutlook, EachFilesFoldersLandBelowOutlookOnceOnly) {
  TOVAN_NEED_CORPUS();
  const std::vector<std::string> All{Pst("attachAndInline"), Pst("msgInMsg"), Pst("200_recipients"), Pst("dist-list")};
  TRunResult R = Import(All);
  ASSERT_EQ(R.ExitCode, 0) << R.Err;
  // Four files but three messages: dist-list adds none, which is why it has no row in Want below.
  EXPECT_EQ(R.Out, "3\n");
  R = Import(All);
  ASSERT_EQ(R.ExitCode, 0) << R.Err;
  // The same files again: all three messages are recognised and nothing is added.
  EXPECT_EQ(R.Out, "0\n");
  EXPECT_NE(R.Err.find("3 already there"), std::string::npos) << R.Err;

  TMailDB DB(File);
  struct { const char* Path; const char* Subject; bool Attach; } Want[] = {
      {"#outlook/attachAndInline", "Attach and inline", true},
      {"#outlook/msgInMsg", "I have attachments!", true},
      {"#outlook/200 recipients.msg", "200 recipients", false},
  };
  // Looks at the first message of each folder. A missing folder and an empty one both give no row
  // and fail on Eof.
  for (const auto& W : Want) {
    auto Q = DB.Open("SELECT m.subject, m.has_attach, m.uid FROM messages m JOIN folders f ON f.id=m.folder_id "
                     "WHERE f.path=:p0 AND f.account_id=1", {W.Path});
    ASSERT_FALSE(Q->Eof()) << W.Path;
    EXPECT_EQ(Q->AsText(0), W.Subject);
    EXPECT_EQ(Q->AsInt(1) != 0, W.Attach) << W.Path;
    // Messages from these files carry a uid that starts with LOL.
    EXPECT_EQ(Q->AsText(2).substr(0, 3), "LOL");
  }
  // Over the whole store, exactly one attachment is itself a message.
  EXPECT_EQ(DB.Scalar("SELECT COUNT(*) FROM attachments WHERE mime='message/rfc822'", {}, 0), 1);
}

TEST_F(CliImportOutlook, DamagedFileFailsWithItsReason) {
  TOVAN_NEED_CORPUS();
  // The start of a good file cut off after 5000 bytes, so it opens but cannot be read through. The
  // corpus file has to be longer than that for the cut to mean anything.
  WriteFile(Dir.File("cut.pst"), ReadFile(Pst("msgInMsg")).substr(0, 5000));
  const TRunResult R = Import({Dir.File("cut.pst")});
  EXPECT_EQ(R.ExitCode, 1);
  EXPECT_NE(R.Err.find("cut.pst is damaged"), std::string::npos) << R.Err;
  // A file that is not there gets the same exit code but another reason, so the two cases can be
  // told apart.
  const TRunResult Missing = Import({Dir.File("none.pst")});
  EXPECT_EQ(Missing.ExitCode, 1);
  EXPECT_NE(Missing.Err.find("cannot read"), std::string::npos) << Missing.Err;
}
