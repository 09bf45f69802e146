// tovanmail-cli search on a small store: its flags, its output and its refusals.
#include <gtest/gtest.h>
#include <sys/time.h>

#include <algorithm>
#include <filesystem>

#include "TestSupport.h"
#include "uDB.h"

namespace {

std::string Cli() { return BinaryDir() + "/tovanmail-cli"; }

// Four messages in two accounts with one inbox each. Every test starts from a fresh store, and Id
// holds the ids as text for building the expected output.
class CliSearchTest : public ::testing::Test {
protected:
  TTempDir Dir;
  std::string File = Dir.File("tovanmail.db");
  std::string Id[4];

  void SetUp() override {
    TMailDB DB(File);
    DB.Exec("INSERT INTO folders(account_id, path, name, kind) VALUES(1, 'INBOX', 'INBOX', 1), "
            "(2, 'INBOX', 'INBOX', 1)");
    // The second subject holds a tab, the character that separates id and subject in the output.
    // It has to be printed as a space, or the row would seem to have three columns.
    struct {
      int Folder;
      const char* Subject;
      bool Read;
    } Rows[] = {{1, "big deal today", false}, {1, "deal\tor no deal", true}, {2, "big news", false},
                {2, "small deal", true}};
    for (int I = 0; I < 4; ++I) {
      TMsgFull M;
      // One number serves as account and folder: the two folders inserted above are the first in a
      // new store, so folder 1 belongs to account 1 and folder 2 to account 2.
      M.Summary.AccountID = M.Summary.FolderID = Rows[I].Folder;
      M.Summary.Subject = Rows[I].Subject;
      M.Summary.IsRead = Rows[I].Read;
      // Each row is one day later than the one before. Results come newest first, so a search for
      // deal in folder 1 gives Id[1] and then Id[0].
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
  // Separate arguments must all match, in any order: "deal" "big" finds only "big deal today", the
  // one subject with both. As a single argument "deal big" is a phrase, and no subject has the
  // words in that order. Folder -1 with the unread filter and no words lists the unread messages
  // of both accounts.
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
    // The elapsed time stays off standard output, which holds nothing but result rows.
    EXPECT_NE(R.Err.find(" ms\n"), std::string::npos) << R.Err;
  }
}

TEST_F(CliSearchTest, WrongUsageIsRefused) {
  // In turn: an unknown scope, an unknown filter, a folder id that is no number, an unknown flag,
  // and a flag whose value is missing.
  for (const std::vector<std::string>& Args : std::vector<std::vector<std::string>>{
           {"--scope", "everywhere", "x"}, {"--filter", "new", "x"}, {"--folder-id", "one", "x"}, {"--bogus"},
           {"--folder-id"}}) {
    const TRunResult R = Search(Args);
    EXPECT_EQ(R.ExitCode, 2) << Args[0];
    EXPECT_TRUE(R.Out.empty());
  }
  // Without even a store to search.
  EXPECT_EQ(RunProgram(Cli(), {"search"}).ExitCode, 2);
}

TEST(CliImport, MaildirMboxAndFilesLandInTheFolderAndAreFound) {
  TTempDir Dir;
  const std::string File = Dir.File("tovanmail.db");
  {
    // The block closes the store before the program opens it; the later blocks do the same between
    // runs.
    TMailDB DB(File);
    DB.Exec("INSERT INTO accounts(name, email) VALUES('me', 'me@example.org')");
    DB.Commit();
  }
  // The Message-ID is made from the subject, so each subject must be used once: the second import
  // recognises these messages by that id.
  auto Message = [](const std::string& Subject, const std::string& Body) {
    return "From: Ann <ann@example.com>\r\nTo: me@example.org\r\nSubject: " + Subject +
           "\r\nMessage-ID: <" + Subject + "@example.com>\r\nDate: Tue, 3 Jun 2025 10:12:13 +0200\r\n\r\n" + Body +
           "\r\n";
  };
  const std::string Maildir = Dir.File("md");
  // The three directories that make up a maildir. Messages lie in cur and new; tmp is for
  // deliveries still under way and stays empty here.
  for (const char* Sub : {"/cur", "/new", "/tmp"}) std::filesystem::create_directories(Maildir + Sub);
  // In a maildir the letters after ":2," are the flags: F for flagged, S for seen.
  WriteFile(Maildir + "/cur/1.host:2,FS", Message("seen-flagged", "one"));
  // No flags in the name, so this one has to arrive unread.
  WriteFile(Maildir + "/new/2.host", Message("fresh", "two"));
  // A line starting with "From " opens each message, which is why a body line that starts that way
  // is stored with ">" before it. Neither message has a Message-ID, so a second import can know
  // them only by their bytes.
  WriteFile(Dir.File("box.mbox"), "From ann@example.com Tue Jun  3 10:12:13 2025\n" +
                                      std::string("Subject: mbox-first\n\nhello\n>From here on\n\n") +
                                      "From bob@example.com Tue Jun  3 10:12:14 2025\nSubject: mbox-second\n\nbye\n");
  WriteFile(Dir.File("single.eml"), Message("single", "=?utf-8?q?x?= plain"));

  TRunResult R = RunProgram(Cli(), {"import", File, "--account", "1", "--folder", "Archive/2025", Maildir,
                                    Dir.File("box.mbox"), Dir.File("single.eml")});
  ASSERT_EQ(R.ExitCode, 0) << R.Err;
  // Two from the maildir, two from the mbox and the single file.
  EXPECT_EQ(R.Out, "5\n");
  {
    TMailDB DB(File);
    // The folder did not exist: the import makes it, with the last part of the path as its name.
    EXPECT_EQ(DB.Scalar("SELECT COUNT(*) FROM folders WHERE account_id=1 AND path='Archive/2025' AND name='2025'",
                        {}, 0), 1);
    EXPECT_EQ(DB.Scalar("SELECT COUNT(*) FROM messages WHERE uid LIKE 'L%' AND folder_id=(SELECT id FROM folders "
                        "WHERE path='Archive/2025')", {}, 0), 5);
    // Packs two flags in one number: 11 means read and flagged, 10 read only, 1 flagged only. The
    // default of -1 shows that no such message was found.
    EXPECT_EQ(DB.Scalar("SELECT is_read*10+is_flagged FROM messages WHERE subject='seen-flagged'", {}, -1), 11);
    EXPECT_EQ(DB.Scalar("SELECT is_read FROM messages WHERE subject='fresh'", {}, -1), 0);
    auto Q = DB.Open("SELECT msg_raw(id) FROM messages WHERE subject='mbox-first'");
    // The "From " line and the blank line before the next one belong to the mbox format, so
    // neither is part of the message, and the ">" before "From here on" is gone.
    EXPECT_EQ(Q->AsBlob(0), "Subject: mbox-first\n\nhello\nFrom here on\n");
    Q.reset();
    // In the word index when the import ends, answering as the scan.
    EXPECT_EQ(DB.TextBacklogCount(), 0);
    // The index cursor stands at the highest message id, so no message is left out of the index.
    EXPECT_EQ(DB.Scalar("SELECT value FROM store_state WHERE key='text_index_cursor'", {}, -1),
              DB.Scalar("SELECT max(id) FROM messages", {}, 0));
    // A word from subjects, two from bodies, a sender's address and one that occurs nowhere. Each
    // is looked up by scanning and then through the index, and the counts must agree; for
    // "nowhere" both are 0.
    for (const char* W : {"mbox", "hello", "plain", "ann@example.com", "nowhere"}) {
      DB.FUseTextIndex = false;
      const size_t Scan = DB.GetMessageList(0, W, lfAll, ssAll, 0, false).size();
      DB.FUseTextIndex = true;
      EXPECT_EQ(DB.GetMessageList(0, W, lfAll, ssAll, 0, false).size(), Scan) << W;
    }
  }
  R = RunProgram(Cli(), {"search", File, "--scope", "all", "mbox"});
  // One line per hit: the two messages from the mbox.
  EXPECT_EQ(std::count(R.Out.begin(), R.Out.end(), '\n'), 2) << R.Out;

  // Run again, or resumed after an interruption, it adds only what the folder lacks: a message
  // with a Message-ID by that id, one without by its bytes.
  WriteFile(Dir.File("later.eml"), Message("later", "three"));
  // The three earlier sources again with one new file: five messages are skipped, one is added,
  // and the store holds six.
  R = RunProgram(Cli(), {"import", File, "--account", "1", "--folder", "Archive/2025", Maildir, Dir.File("box.mbox"),
                         Dir.File("single.eml"), Dir.File("later.eml")});
  EXPECT_EQ(R.Out, "1\n") << R.Err;
  EXPECT_NE(R.Err.find("5 already there, skipped"), std::string::npos) << R.Err;
  {
    TMailDB DB(File);
    EXPECT_EQ(DB.Scalar("SELECT COUNT(*) FROM messages", {}, 0), 6);
  }
  // Complete commands that cannot be carried out, one for a file that does not exist and one for
  // an unknown account: code 1.
  for (const std::vector<std::string>& Bad : std::vector<std::vector<std::string>>{
           {"import", File, "--account", "1", "--folder", "X", Dir.File("missing.eml")},
           {"import", File, "--account", "7", "--folder", "X", Dir.File("single.eml")}})
    EXPECT_EQ(RunProgram(Cli(), Bad).ExitCode, 1);
  // Commands that lack the account, the folder or the files: code 2.
  for (const std::vector<std::string>& Usage : std::vector<std::vector<std::string>>{
           {"import", File, "--folder", "X", Dir.File("single.eml")},
           {"import", File, "--account", "1", Dir.File("single.eml")},
           {"import", File, "--account", "1", "--folder", "X"}})
    EXPECT_EQ(RunProgram(Cli(), Usage).ExitCode, 2);
}

// index moves an older store's raw bytes out of the database with progress; export reads them
// from wherever they live, and names a message that is not there.
// A message without a usable Date is dated when its file was last written (an mbox: the mbox
// file's time); one with a Date keeps it.
TEST(CliImport, AMessageWithoutADateTakesItsFilesTime) {
  TTempDir Dir;
  const std::string File = Dir.File("tovanmail.db");
  {
    TMailDB DB(File);
    DB.Exec("INSERT INTO accounts(name, email) VALUES('me', 'me@example.org')");
    DB.Commit();
  }
  const std::string Maildir = Dir.File("md");
  for (const char* Sub : {"/cur", "/new", "/tmp"}) std::filesystem::create_directories(Maildir + Sub);
  // Each file gets its own time of writing, apart from the first two, which share one so that only
  // the Date header can set them apart. "not a date" has to count as no date at all.
  struct {
    std::string Path, Text;
    time_t Written;
  } Files[] = {
      {Dir.File("undated.eml"), "Subject: undated file\r\n\r\nx\r\n", 1700000000},
      {Dir.File("dated.eml"), "Subject: dated file\r\nDate: Thu, 01 Feb 2024 10:00:00 +0000\r\n\r\nx\r\n", 1700000000},
      {Maildir + "/cur/1.host:2,S", "Subject: undated maildir\r\nDate: not a date\r\n\r\nx\r\n", 1650000000},
      {Dir.File("box.mbox"), "From ann@example.com Tue Jun  3 10:12:13 2025\nSubject: undated mbox\n\nhello\n", 1600000000},
  };
  for (const auto& F : Files) {
    WriteFile(F.Path, F.Text);
    // Access time and modification time, in that order. Set after the file is written, since
    // writing would move the modification time to now.
    const timeval Times[2] = {{F.Written, 0}, {F.Written, 0}};
    ASSERT_EQ(utimes(F.Path.c_str(), Times), 0);
  }
  const TRunResult R = RunProgram(Cli(), {"import", File, "--account", "1", "--folder", "Old", Dir.File("undated.eml"),
                                          Dir.File("dated.eml"), Maildir, Dir.File("box.mbox")});
  ASSERT_EQ(R.ExitCode, 0) << R.Err;
  TMailDB DB(File);
  // 1706781600 is the Date header of the dated file, 1 February 2024 10:00 UTC, and not the time
  // of its file. The mbox message gets its file's time although its "From " line names a day in
  // 2025.
  const std::pair<const char*, int64_t> Want[] = {
      {"undated file", 1700000000}, {"dated file", 1706781600}, {"undated maildir", 1650000000}, {"undated mbox", 1600000000}};
  for (const auto& [Subject, Unix] : Want) {
    auto Q = DB.Open("SELECT date FROM messages WHERE subject=:p0", {Subject});
    ASSERT_FALSE(Q->Eof()) << Subject;
    // The column counts in days, so the margin of 0.5 / 86400 is half a second.
    EXPECT_NEAR(Q->AsFloat(0), UnixToDateTime(Unix), 0.5 / 86400) << Subject;
  }
}

TEST(CliIndex, MovesRawBytesIntoPacksAndExportStillReadsThem) {
  TTempDir Dir;
  const std::string File = Dir.File("tovanmail.db");
  const std::string Raw = "Subject: oud\r\n\r\nnog in de kolom\r\n";
  std::string Ids[3];
  {
    TMailDB DB(File);
    for (auto& Id : Ids) {
      // Writes the bytes straight into the raw column, the way an older store holds them, and goes
      // round InsertMessage.
      DB.Exec("INSERT INTO messages(folder_id, subject, raw) VALUES(1, 'oud', :p0)", {TBlob{Raw}});
      Id = std::to_string(DB.LastID());
    }
    DB.Commit();
  }
  const TRunResult R = RunProgram(Cli(), {"index", File});
  EXPECT_EQ(R.ExitCode, 0) << R.Err;
  // Progress goes to standard error and has to reach the full count.
  EXPECT_NE(R.Err.find("raw 3 / 3\n"), std::string::npos) << R.Err;
  {
    TMailDB DB(File);
    // The column must be empty for all three messages and each must have a location instead;
    // either check alone would miss bytes that were dropped or stored twice.
    EXPECT_EQ(DB.Scalar("SELECT count(*) FROM messages WHERE raw IS NOT NULL", {}, -1), 0);
    EXPECT_EQ(DB.Scalar("SELECT count(*) FROM raw_locations", {}, -1), 3);
  }
  for (int I = 0; I < 3; ++I) {
    const TRunResult E = RunProgram(Cli(), {"export", File, Ids[I]});
    EXPECT_EQ(E.ExitCode, 0);
    // Byte for byte, line ends included.
    EXPECT_EQ(E.Out, Raw);
  }
  const TRunResult Missing = RunProgram(Cli(), {"export", File, "999"});
  EXPECT_EQ(Missing.ExitCode, 1);
  EXPECT_NE(Missing.Err.find("no message 999"), std::string::npos);
}
