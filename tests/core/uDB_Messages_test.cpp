// Tests of the messages in the store: list and search, insert and read, drafts, UID bookkeeping, flags.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>

#include "TestSupport.h"
#include "uDB.h"
#include "uMime.h"

namespace {

// These stand in the place of a folder ID when calling List, to ask for a view across folders.
constexpr int32_t AllInbox = SMART_ALL_INBOX, AllUnread = SMART_UNREAD, AllFlagged = SMART_FLAGGED;

// Every test gets a fresh store with two accounts and a folder of each kind used here. Messages
// made by Msg get rising dates, Add stores them, and List returns the subjects, so most tests can
// compare plain lists.
class MessagesTest : public ::testing::Test {
protected:
  // Declared before File and DB, whose initializers need it; the store is therefore also closed
  // before the folder object is destroyed.
  TTempDir Dir;
  std::string File = Dir.File("tovanmail.db");
  TMailDB DB{File};
  int32_t Acc1 = 0, Acc2 = 0;
  int32_t Inbox = 0, Sent = 0, Drafts = 0, Trash = 0, Spam = 0, Archive = 0, Plain = 0, Inbox2 = 0;
  double NextDate = 45000;

  // The order of creation fixes the IDs: accounts 1 and 2, folders 1 for Inbox up to 8 for Inbox2.
  // SimpleOperationsAndTheirCommits writes some of these numbers into its SQL, so new folders
  // belong at the end.
  void SetUp() override {
    Acc1 = Account("me@example.org");
    Acc2 = Account("other@example.net");
    Inbox = Folder(Acc1, "INBOX", fkInbox);
    Sent = Folder(Acc1, "Sent", fkSent);
    Drafts = Folder(Acc1, "Drafts", fkDrafts);
    Trash = Folder(Acc1, "Trash", fkTrash);
    Spam = Folder(Acc1, "Junk", fkSpam);
    Archive = Folder(Acc1, "Archive", fkArchive);
    Plain = Folder(Acc1, "Projects", fkNormal);
    Inbox2 = Folder(Acc2, "INBOX", fkInbox);
  }

  int32_t Account(const std::string& Email) {
    DB.Exec("INSERT INTO accounts(name, email, enabled) VALUES(:p0, :p0, 1)", {Email});
    return (int32_t)DB.LastID();
  }
  int32_t Folder(int32_t Acc, const std::string& Path, TFolderKind Kind) {
    DB.Exec("INSERT INTO folders(account_id, path, name, kind, delim) VALUES(:p0, :p1, :p1, :p2, '/')",
            {Acc, Path, (int32_t)Kind});
    return (int32_t)DB.LastID();
  }
  // Gives 0 for a folder without a row.
  int32_t AccountOf(int32_t FolderID) {
    return (int32_t)DB.Scalar("SELECT account_id FROM folders WHERE id=:p0", {FolderID}, 0);
  }

  // A message dated after every earlier one, so lists come back newest first in reverse insert order.
  TMsgFull Msg(int32_t FolderID, const std::string& Subject, const std::string& Body = "") {
    TMsgFull M;
    M.Summary.AccountID = AccountOf(FolderID);
    M.Summary.FolderID = FolderID;
    // Taken from NextDate before it is raised below, so the first message has UID "45000" and date
    // 45000, the next 45001. No two messages of a test share a UID unless the test sets one.
    M.Summary.UID = std::to_string((int)NextDate);
    M.Summary.Subject = Subject;
    M.Summary.FromName = "Ann Sender";
    M.Summary.FromAddr = "ann@example.com";
    M.Summary.ToList = "me@example.org";
    M.Summary.Date = NextDate++;
    M.BodyText = Body;
    return M;
  }
  int32_t Add(int32_t FolderID, const std::string& Subject, const std::string& Body = "", const std::string& Raw = "") {
    return DB.InsertMessage(Msg(FolderID, Subject, Body), Raw);
  }

  std::vector<std::string> Subjects(const TMsgSummaryArray& L) {
    std::vector<std::string> R;
    for (const auto& S : L) R.push_back(S.Subject);
    return R;
  }
  std::vector<std::string> List(int32_t FolderID, const std::string& Search = "", TListFilter Filter = lfAll,
                                TSearchScope Scope = ssFolder, int32_t AccountID = 0, bool Deep = false) {
    return Subjects(DB.GetMessageList(FolderID, Search, Filter, Scope, AccountID, Deep));
  }
  // -1 stands for a query without a row, so a failed lookup is not mistaken for a count of 0.
  int64_t Count(const std::string& SQL, const TArgs& Args = {}) { return DB.Scalar(SQL, Args, -1); }

  // What a second connection sees: only committed work.
  int64_t CommittedCount(const std::string& SQL) {
    sqlite3* Other = nullptr;
    // A separate read-only connection does not see the open transaction of DB. That is how the
    // tests tell work that is stored from work that still waits for a commit.
    EXPECT_EQ(sqlite3_open_v2(File.c_str(), &Other, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* St = nullptr;
    sqlite3_prepare_v2(Other, SQL.c_str(), -1, &St, nullptr);
    // If preparing failed, St is null; sqlite3_step then returns an error and not a row, so the
    // result is -1. Finalizing null does nothing.
    int64_t R = sqlite3_step(St) == SQLITE_ROW ? sqlite3_column_int64(St, 0) : -1;
    sqlite3_finalize(St);
    sqlite3_close(Other);
    return R;
  }
};

using V = std::vector<std::string>;

}  // namespace

TEST_F(MessagesTest, InsertedMessageReadsBackWhole) {
  TMsgFull M = Msg(Inbox, "Quarterly report");
  // Needs more than 32 bits: cut to 32 bits this value would be 0.
  M.Summary.Size = int64_t(5) << 32;
  M.Summary.IsFlagged = true;
  M.Summary.IsForwarded = true;
  M.Summary.LabelIdx = 4;
  M.Summary.Priority = 1;
  M.Summary.Snippet = "Numbers inside";
  M.Summary.IsNew = true;
  M.Summary.HasAttach = false;  // the attachment list decides
  M.MessageID = "<q1@example.com>";
  M.InReplyTo = "<q0@example.com>";
  M.References = "<a@x> <q0@example.com>";
  M.CcList = "cc@example.com";
  M.BccList = "bcc@example.com";
  M.ReplyTo = "reply@example.com";
  M.BodyText = "Numbers inside.";
  M.BodyHtml = "<p>Numbers <b>inside</b>.</p>";
  // The length is given because the data holds a zero byte, at which a plain C string would end
  // after "PNG".
  const std::string Binary("\x89PNG\0\x01\xff", 7);
  M.Attachments = {{0, "chart.png", "image/png", "<c1>", Binary}, {0, "notes.txt", "text/plain", "", "see chart"}};
  // The 45 bytes are 25 of the subject line, 4 of line ends, 7 of text, a zero, 7 of text and the
  // literal's closing zero. Raw mail must therefore come back whole with zeros inside it and at
  // its end.
  const std::string Raw = std::string("Subject: Quarterly report\r\n\r\nNumbers\0inside.", 45);

  const int32_t ID = DB.InsertMessage(M, Raw);
  ASSERT_GT(ID, 0);
  // No Commit was called here, so InsertMessage has committed the message together with its
  // attachments.
  EXPECT_EQ(CommittedCount("SELECT COUNT(*) FROM attachments"), 2) << "committed as one";

  TMsgFull R;
  // The last argument asks for the bytes of the attachments as well.
  ASSERT_TRUE(DB.GetMessage(ID, R, true));
  EXPECT_EQ(R.Summary.ID, ID);
  EXPECT_EQ(R.Summary.AccountID, Acc1);
  EXPECT_EQ(R.Summary.FolderID, Inbox);
  EXPECT_EQ(R.Summary.UID, M.Summary.UID);
  EXPECT_EQ(R.Summary.Subject, "Quarterly report");
  EXPECT_EQ(R.Summary.FromName, "Ann Sender");
  EXPECT_EQ(R.Summary.FromAddr, "ann@example.com");
  EXPECT_EQ(R.Summary.ToList, "me@example.org");
  EXPECT_DOUBLE_EQ(R.Summary.Date, M.Summary.Date);
  EXPECT_EQ(R.Summary.Size, int64_t(5) << 32);
  EXPECT_FALSE(R.Summary.IsRead);
  EXPECT_TRUE(R.Summary.IsFlagged);
  EXPECT_FALSE(R.Summary.IsAnswered);
  EXPECT_TRUE(R.Summary.IsForwarded);
  EXPECT_EQ(R.Summary.LabelIdx, 4);
  EXPECT_EQ(R.Summary.Priority, 1);
  EXPECT_TRUE(R.Summary.HasAttach);
  EXPECT_EQ(R.Summary.Snippet, "Numbers inside");
  EXPECT_TRUE(R.Summary.IsNew);
  EXPECT_EQ(R.MessageID, M.MessageID);
  EXPECT_EQ(R.InReplyTo, M.InReplyTo);
  EXPECT_EQ(R.References, M.References);
  EXPECT_EQ(R.CcList, M.CcList);
  EXPECT_EQ(R.BccList, M.BccList);
  EXPECT_EQ(R.ReplyTo, M.ReplyTo);
  EXPECT_EQ(R.BodyText, M.BodyText);
  EXPECT_EQ(R.BodyHtml, M.BodyHtml);
  ASSERT_EQ(R.Attachments.size(), 2u);
  EXPECT_EQ(R.Attachments[0].FileName, "chart.png");
  EXPECT_EQ(R.Attachments[0].MimeType, "image/png");
  EXPECT_EQ(R.Attachments[0].ContentID, "<c1>");
  EXPECT_EQ(R.Attachments[0].Data, Binary);
  // Attachments come back in the order they were given, which the checks by position depend on.
  EXPECT_LT(R.Attachments[0].ID, R.Attachments[1].ID);
  EXPECT_EQ(Count("SELECT size FROM attachments WHERE filename='chart.png'"), 7);
  EXPECT_EQ(DB.GetRaw(ID), Raw);

  // Without the bytes the list is still complete, with names and types. R is used again, so the
  // earlier two attachments must be replaced and not added to.
  ASSERT_TRUE(DB.GetMessage(ID, R, false));
  ASSERT_EQ(R.Attachments.size(), 2u);
  EXPECT_EQ(R.Attachments[1].FileName, "notes.txt");
  EXPECT_TRUE(R.Attachments[0].Data.empty());

  // The search row starts with one space and holds the readable attachment.
  auto Q = DB.Open("SELECT txt FROM msg_search WHERE message_id=:p0", {ID});
  ASSERT_FALSE(Q->Eof());
  EXPECT_EQ(Q->AsText(0).substr(0, 1), " ");
  EXPECT_NE(Q->AsText(0).find("see chart"), std::string::npos);
  // Lets go of the query before the next insert, so that no read is left open on this connection.
  Q.reset();

  // No attachments: has_attach is 0 even when the summary claimed one.
  TMsgFull Bare = Msg(Inbox, "bare");
  Bare.Summary.HasAttach = true;
  const int32_t BareID = DB.InsertMessage(Bare, "");
  EXPECT_EQ(Count("SELECT has_attach FROM messages WHERE id=:p0", {BareID}), 0);
  EXPECT_EQ(DB.GetRaw(BareID), "");

  // A missing message must also clear R. Otherwise a caller that ignores the result would go on
  // showing the message read before.
  EXPECT_FALSE(DB.GetMessage(99999, R, true));
  EXPECT_EQ(R.Summary.ID, 0);
  EXPECT_TRUE(R.Summary.Subject.empty());
  EXPECT_TRUE(R.Attachments.empty());
  EXPECT_EQ(DB.GetRaw(99999), "");
}

TEST_F(MessagesTest, SmartViewsAndFilters) {
  // One unread message in each of the eight folders; which of them a smart view shows then depends
  // on the kind of folder alone.
  for (int32_t F : {Inbox, Sent, Drafts, Trash, Spam, Archive, Plain, Inbox2})
    Add(F, "unread " + std::to_string(F));
  const int32_t ReadInbox = Add(Inbox, "read inbox");
  DB.SetRead(ReadInbox, true);
  // Also unread, which makes it a check on the unread view: junk mail stays out there but does
  // appear among the flagged.
  const int32_t FlaggedSpam = Add(Spam, "flagged spam");
  DB.SetFlagged(FlaggedSpam, true);
  TMsgFull WithFile = Msg(Archive, "with file");
  WithFile.Attachments = {{0, "a.pdf", "application/pdf", "", "%PDF"}};
  DB.InsertMessage(WithFile, "");
  // Belongs to a folder that does not exist. It is unread, yet the unread view must not list it.
  DB.Exec("INSERT INTO messages(folder_id, subject, is_read, date) VALUES(9999, 'no folder row', 0, 1)");

  auto U = [](int32_t F) { return "unread " + std::to_string(F); };
  // Newest first: the message with the file was added last. Sent, drafts, trash and junk are left
  // out; the archive and ordinary folders count.
  EXPECT_EQ(List(AllUnread), (V{"with file", U(Inbox2), U(Plain), U(Archive), U(Inbox)}));
  EXPECT_EQ(List(AllInbox), (V{"read inbox", U(Inbox2), U(Inbox)}));
  EXPECT_EQ(List(AllFlagged), (V{"flagged spam"}));
  EXPECT_EQ(List(Inbox, "", lfUnread), (V{U(Inbox)}));
  EXPECT_EQ(List(AllInbox, "", lfUnread), (V{U(Inbox2), U(Inbox)}));
  EXPECT_EQ(List(Spam, "", lfFlagged), (V{"flagged spam"}));
  // A filter narrows a smart view further: of the five unread messages only the one with an
  // attachment remains.
  EXPECT_EQ(List(AllUnread, "", lfAttach), (V{"with file"}));
  EXPECT_EQ(List(0), V{}) << "no folder selected";
  // Without words the scope is the folder, whatever was asked.
  EXPECT_EQ(List(Inbox, "  ", lfAll, ssAll), (V{"read inbox", U(Inbox)}));
}

TEST_F(MessagesTest, SearchWordsPhrasesAndLiteralWildcards) {
  Add(Inbox, "This is a big deal");
  Add(Plain, "big news", "a good deal");
  // A pair for the percent sign: read as a wildcard, "50%" would also find "50 percent" in the
  // next message. The a_b and axb files do the same for the underscore.
  Add(Inbox2, "rates", "now 50% off");
  Add(Inbox, "rates too", "now 50 percent off");
  Add(Inbox, "file a_b.txt");
  Add(Inbox, "file axb.txt");
  Add(Inbox, "path", "C:\\temp\\x");
  Add(Inbox, "it's", "o'clock");

  // Words must all occur but may be in different fields: "big deal" finds "big news" because its
  // body has "deal". Quotes ask for the words side by side. Case is ignored, and spaces at the
  // edges of a phrase are dropped, so "  Deal " is the same as deal.
  struct {
    const char* Search;
    V Want;
  } Cases[] = {
      {"\"big deal\"", {"This is a big deal"}},
      {"big deal", {"big news", "This is a big deal"}},
      {"  BIG   \"  Deal \"  ", {"big news", "This is a big deal"}},
      {"\"a good deal", {"big news"}},  // no closing quote: the rest is the phrase
      {"50%", {"rates"}},
      {"a_b", {"file a_b.txt"}},
      {"\\temp\\", {"path"}},
      {"o'clock", {"it's"}},
      {"\"\" deal", {"big news", "This is a big deal"}},  // an empty phrase is dropped
  };
  // Searching in all folders is needed here, as the messages are spread over three of them.
  for (const auto& C : Cases) EXPECT_EQ(List(Inbox, C.Search, lfAll, ssAll), C.Want) << C.Search;
}

TEST_F(MessagesTest, SearchScopes) {
  Add(Inbox, "alpha in inbox");
  Add(Plain, "alpha in projects");
  Add(Inbox2, "alpha elsewhere");
  // The account scope goes by the account argument and not by the folder's own account: Inbox with
  // Acc2 finds the mail of Acc2. Account 0 means all accounts. The folder scope with folder 0
  // finds nothing, even with an account given.
  struct {
    int32_t Folder;
    TSearchScope Scope;
    int32_t Account;
    V Want;
  } Cases[] = {
      {Inbox, ssFolder, Acc1, {"alpha in inbox"}},
      {Inbox, ssAccount, Acc1, {"alpha in projects", "alpha in inbox"}},
      {Inbox, ssAccount, Acc2, {"alpha elsewhere"}},
      {Inbox, ssAccount, 0, {"alpha elsewhere", "alpha in projects", "alpha in inbox"}},
      {0, ssAll, 0, {"alpha elsewhere", "alpha in projects", "alpha in inbox"}},
      {AllInbox, ssFolder, 0, {"alpha elsewhere", "alpha in inbox"}},
      {0, ssFolder, Acc1, {}},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(List(C.Folder, "alpha", lfAll, C.Scope, C.Account), C.Want) << C.Folder << " " << C.Scope;
}

TEST_F(MessagesTest, OnlyTheFirstEightWordsCount) {
  Add(Inbox, "w1 w2 w3 w4 w5 w6 w7 w8");
  // The message has no w9, so this match proves that the ninth word is ignored. In the next search
  // w9 is the eighth word, counts, and prevents the match.
  EXPECT_EQ(List(Inbox, "w1 w2 w3 w4 w5 w6 w7 w8 w9"), (V{"w1 w2 w3 w4 w5 w6 w7 w8"}));
  EXPECT_EQ(List(Inbox, "w1 w2 w3 w4 w5 w6 w7 w9"), V{});
}

TEST_F(MessagesTest, SearchLooksInEveryFieldSearchTextAndAttachmentNames) {
  // Each case fills a single field with its word. The lambdas capture nothing, so they fit a plain
  // function pointer.
  struct {
    const char* Word;
    void (*Fill)(TMsgFull&);
  } Cases[] = {
      {"fromname", [](TMsgFull& M) { M.Summary.FromName = "x fromname"; }},
      {"fromaddr", [](TMsgFull& M) { M.Summary.FromAddr = "fromaddr@x"; }},
      {"tolist", [](TMsgFull& M) { M.Summary.ToList = "tolist@x"; }},
      {"cclist", [](TMsgFull& M) { M.CcList = "cclist@x"; }},
      {"blindcopy", [](TMsgFull& M) { M.BccList = "blindcopy@x"; }},
      {"replyto", [](TMsgFull& M) { M.ReplyTo = "replyto@x"; }},
      {"snippet", [](TMsgFull& M) { M.Summary.Snippet = "the snippet"; }},
      {"bodytext", [](TMsgFull& M) { M.BodyText = "in bodytext"; }},
      {"bodyhtml", [](TMsgFull& M) { M.BodyHtml = "<i>bodyhtml</i>"; }},
      {"attname", [](TMsgFull& M) { M.Attachments = {{0, "attname.bin", "application/octet-stream", "", "z"}}; }},
      {"textatt", [](TMsgFull& M) { M.Attachments = {{0, "n.csv", "text/csv", "", "a,textatt,b"}}; }},
  };
  for (const auto& C : Cases) {
    // Only the first letter of the word goes into the subject. With the whole word there, the
    // subject would match and the field under test would prove nothing.
    TMsgFull M = Msg(Plain, std::string("case ") + C.Word[0]);
    C.Fill(M);
    DB.InsertMessage(M, "");
  }
  // Done after all inserts: exactly one hit shows that the word was found in its own message and
  // that no other message matches.
  for (const auto& C : Cases) EXPECT_EQ(List(Plain, C.Word).size(), 1u) << C.Word;
}

TEST_F(MessagesTest, RawFallbackAndDeepSearch) {
  // Long enough to push "giraffe" beyond the first 300000 bytes of the raw message, where the
  // ordinary search stops.
  std::string Big(310000, 'x');
  // "zebra" is in a raw header that belongs to no stored field, while "decoded" is in the body
  // text and not in the raw message.
  Add(Inbox, "encoded", "decoded text", "Subject: =?utf-8?q?z=C3=A9bra?=\r\nX-Code: zebra\r\n\r\nbody");
  Add(Inbox, "late", "nothing", "Subject: late\r\n\r\n" + Big + " giraffe");
  TMsgFull Att = Msg(Inbox, "quoted att");
  // The word in the picture's data is readable text, but its type is binary, so even the deep
  // search passes it over.
  Att.Attachments = {{0, "fwd.eml", "message/rfc822", "", "Subject: okapi\r\n\r\nokapi"},
                     {0, "pic.jpg", "image/jpeg", "", "walrus"}};
  DB.InsertMessage(Att, "");
  DB.Exec("DELETE FROM msg_search");  // leave only the attachment data to find
  DB.RebuildTextIndex();               // and the word index made without the search rows

  EXPECT_EQ(List(Inbox, "zebra"), (V{"encoded"})) << "the raw header holds it";
  // The two sources are not combined: "zebra" is only in the raw text and "decoded" only in the
  // body, so neither source alone has both.
  EXPECT_EQ(List(Inbox, "zebra decoded"), V{}) << "every word must be in the raw text";
  EXPECT_EQ(List(Inbox, "giraffe"), V{}) << "only the first 300000 raw bytes are searched";
  EXPECT_EQ(List(Inbox, "giraffe", lfAll, ssFolder, 0, true), (V{"late"}));
  EXPECT_EQ(List(Inbox, "okapi"), V{});
  EXPECT_EQ(List(Inbox, "okapi", lfAll, ssFolder, 0, true), (V{"quoted att"}));
  EXPECT_EQ(List(Inbox, "walrus", lfAll, ssFolder, 0, true), V{}) << "binary attachments are not read";
  // The deep search adds to the ordinary fields and does not replace them.
  EXPECT_EQ(List(Inbox, "decoded", lfAll, ssFolder, 0, true), (V{"encoded"}));
}

TEST_F(MessagesTest, ListIsNewestFirstAndCappedAt5000) {
  // Writes 5003 rows in one statement, with the date equal to the number. The newest 5000 are then
  // s5003 down to s4.
  DB.Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<5003) "
          "INSERT INTO messages(account_id, folder_id, subject, date) SELECT :p0, :p1, 's'||i, i FROM n",
          {Acc1, Inbox});
  auto L = DB.GetMessageList(Inbox, "", lfAll, ssFolder, 0, false);
  ASSERT_EQ(L.size(), 5000u);
  EXPECT_EQ(L.front().Subject, "s5003");
  EXPECT_EQ(L.back().Subject, "s4");
  // The cap holds for a search over all folders too.
  EXPECT_EQ(DB.GetMessageList(0, "s", lfAll, ssAll, 0, false).size(), 5000u);
}

TEST_F(MessagesTest, UIDBookkeeping) {
  // The dates run against the order of insertion: a is stored first but dated after b. This shows
  // below that MessageIDsOfFolder sorts by date, oldest first.
  TMsgFull A = Msg(Inbox, "a");
  A.Summary.UID = "17";
  A.MessageID = "<a@x>";
  A.Summary.Date = 45003;
  const int32_t IdA = DB.InsertMessage(A, "");
  TMsgFull B = Msg(Inbox, "b");
  // An empty UID marks a copy that the server has not numbered yet.
  B.Summary.UID = "";
  B.MessageID = "<b@x>";
  B.Summary.Date = 45001;
  const int32_t IdB = DB.InsertMessage(B, "");
  TMsgFull C = Msg(Plain, "c");
  C.Summary.UID = "L1";
  C.Summary.Date = 45002;
  const int32_t IdC = DB.InsertMessage(C, "");
  Add(Inbox2, "other account");

  std::vector<std::string> L;
  DB.KnownUIDs(Inbox, L);
  // Compared without regard to order, as none is promised. The empty UID is listed too, so callers
  // have to expect it.
  EXPECT_EQ(std::multiset<std::string>(L.begin(), L.end()), (std::multiset<std::string>{"17", ""}));
  DB.KnownAccountUIDs(Acc1, L);
  EXPECT_EQ(std::multiset<std::string>(L.begin(), L.end()), (std::multiset<std::string>{"17", "", "L1"}));
  // L still holds the UIDs of the account; asking for an empty folder must clear it.
  DB.KnownUIDs(Trash, L);
  EXPECT_TRUE(L.empty());
  EXPECT_EQ(DB.MessageIDsOfFolder(Inbox), (std::vector<int32_t>{IdB, IdA}));
  EXPECT_EQ(DB.MessageIDsOfFolder(Plain), (std::vector<int32_t>{IdC}));

  // A message ID is known per account and compared with case. An empty ID never counts as known,
  // or messages without one would look like copies of each other.
  EXPECT_TRUE(DB.MessageIDKnown(Acc1, "<a@x>"));
  EXPECT_FALSE(DB.MessageIDKnown(Acc2, "<a@x>"));
  EXPECT_FALSE(DB.MessageIDKnown(Acc1, "<A@x>"));
  EXPECT_FALSE(DB.MessageIDKnown(Acc1, ""));

  // A copy waiting for its UID takes the server's once; the second time nothing waits.
  EXPECT_FALSE(DB.AdoptPending(Inbox, "", "90"));
  EXPECT_FALSE(DB.AdoptPending(Inbox, "<a@x>", "90")) << "a has its UID already";
  EXPECT_FALSE(DB.AdoptPending(Plain, "<b@x>", "90")) << "another folder";
  // Needs the right folder, the right message ID and an empty UID, and the new UID is committed at
  // once.
  EXPECT_TRUE(DB.AdoptPending(Inbox, "<b@x>", "91"));
  EXPECT_EQ(CommittedCount("SELECT COUNT(*) FROM messages WHERE uid='91'"), 1);
  EXPECT_FALSE(DB.AdoptPending(Inbox, "<b@x>", "92"));
  TMsgFull R;
  DB.GetMessage(IdB, R, false);
  EXPECT_EQ(R.Summary.UID, "91");
}

TEST_F(MessagesTest, FlagUpdatesByUIDKeepNewMessagesUnread) {
  TMsgFull M = Msg(Inbox, "new");
  M.Summary.UID = "5";
  M.Summary.IsNew = true;
  const int32_t ID = DB.InsertMessage(M, "");
  // Reads the message back as four digits: read, flagged, answered, new.
  auto Flags = [&] {
    TMsgFull R;
    DB.GetMessage(ID, R, false);
    return std::to_string(R.Summary.IsRead) + std::to_string(R.Summary.IsFlagged) +
           std::to_string(R.Summary.IsAnswered) + std::to_string(R.Summary.IsNew);
  };
  // The server says read, flagged and answered. As the message is still new here it stays unread,
  // but the other two flags are taken over.
  DB.UpdateFlagsByUID(Inbox, "5", true, true, true);
  EXPECT_EQ(Flags(), "0111");
  // Setting the read state by hand ends the new state, even when the state set is unread.
  DB.SetRead(ID, false);
  EXPECT_EQ(Flags(), "0110");
  DB.SetForwarded(ID, true);
  // The message is no longer new, so the server's read flag is now accepted.
  DB.UpdateFlagsByUID(Inbox, "5", true, false, false);
  EXPECT_EQ(Flags(), "1000");
  EXPECT_EQ(Count("SELECT is_forwarded FROM messages WHERE id=:p0", {ID}), 1) << "left alone";
  DB.UpdateFlagsByUID(Plain, "5", false, true, true);
  EXPECT_EQ(Flags(), "1000") << "another folder's UID 5";
}

// Flag changes waiting for the server: only server copies are listed, a later opposite change outlives
// the clearing of the earlier one, and a deleted message takes its entries along.
TEST_F(MessagesTest, PendingFlagsWaitPerMessageAndFlagUntilCleared) {
  auto WithUid = [&](const char* Subject, const char* Uid) {
    TMsgFull M = Msg(Inbox, Subject);
    M.Summary.UID = Uid;
    return DB.InsertMessage(M, "");
  };
  // Three kinds of UID: a server number, a local one starting with L, and none yet. A change is
  // stored for all three, but only the first can be sent to a server.
  const int32_t Server = WithUid("server", "7"), Local = WithUid("local", "L12"), Waiting = WithUid("waiting", "");
  for (int32_t Id : {Server, Local, Waiting}) DB.SetPendingFlag(Id, "\\Seen", true);
  DB.SetPendingFlag(Server, "\\Flagged", true);
  auto Listed = [&] {
    std::string S;
    // One string per state: UID, flag and sign. \Flagged comes before \Seen although it was set
    // later, so the order is by flag name and not by time.
    for (const TPendingFlag& P : DB.PendingFlags(Inbox)) S += P.UID + P.Flag + (P.Value ? "+" : "-") + " ";
    return S;
  };
  EXPECT_EQ(Listed(), "7\\Flagged+ 7\\Seen+ ") << "server copies only, by message and flag";
  // Replaces the waiting value for this message and flag; there is never a second entry for the
  // same pair.
  DB.SetPendingFlag(Server, "\\Seen", false);  // the user changed it back meanwhile
  // Clearing names the value that was confirmed and removes the entry only if it still has that
  // value. Without this the user's change back to unread would be lost while the server confirms
  // the older one.
  DB.ClearPendingFlag(Server, "\\Seen", true);  // the earlier change is confirmed
  EXPECT_EQ(Listed(), "7\\Flagged+ 7\\Seen- ") << "the later change still waits";
  DB.ClearPendingFlag(Server, "\\Seen", false);
  EXPECT_EQ(Listed(), "7\\Flagged+ ");
  DB.DeleteMessage(Server);
  DB.DeleteMessage(Local);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM pending_flags", {}), 1) << "only the waiting message's entry is left";
}

TEST_F(MessagesTest, SimpleOperationsAndTheirCommits) {
  const int32_t ID = Add(Inbox, "m");
  // The cases run in order on one message and lean on each other: the move to the other account
  // gives the UID "L9" that the last three steps use, and the flag update makes the message unread
  // again so that MarkFolderRead has something to change.
  struct {
    const char* Name;
    std::function<void()> Run;
    const char* Check;  // counts 1 once the change is visible
    // False where the change is left in the open transaction. The caller then has to commit, which
    // lets a run over many messages be stored in one go.
    bool Commits;
  } Cases[] = {
      {"SetRead", [&] { DB.SetRead(ID, true); }, "SELECT COUNT(*) FROM messages WHERE is_read=1", true},
      {"SetFlagged", [&] { DB.SetFlagged(ID, true); }, "SELECT COUNT(*) FROM messages WHERE is_flagged=1", true},
      {"SetAnswered", [&] { DB.SetAnswered(ID, true); }, "SELECT COUNT(*) FROM messages WHERE is_answered=1",
       true},
      {"SetForwarded", [&] { DB.SetForwarded(ID, true); }, "SELECT COUNT(*) FROM messages WHERE is_forwarded=1",
       true},
      {"SetLabel", [&] { DB.SetLabel(ID, 6); }, "SELECT COUNT(*) FROM messages WHERE label=6", true},
      {"MoveMessage", [&] { DB.MoveMessage(ID, Archive, "77"); },
       "SELECT COUNT(*) FROM messages WHERE folder_id=6 AND uid='77'", true},
      {"MoveMessageToAccount", [&] { DB.MoveMessageToAccount(ID, Acc2, Inbox2, "L9"); },
       "SELECT COUNT(*) FROM messages WHERE account_id=2 AND folder_id=8 AND uid='L9'", true},
      {"UpdateFlagsByUID", [&] { DB.UpdateFlagsByUID(Inbox2, "L9", false, false, false); },
       "SELECT COUNT(*) FROM messages WHERE is_read=0 AND is_flagged=0", false},
      {"MarkFolderRead", [&] { DB.MarkFolderRead(Inbox2); }, "SELECT COUNT(*) FROM messages WHERE is_read=1", true},
      {"DeleteByUID", [&] { DB.DeleteByUID(Inbox2, "L9"); }, "SELECT COUNT(*)=0 FROM messages", false},
  };
  // The SQL in the table has these IDs as plain numbers; this stops the test if the fixture ever
  // creates its folders in another order.
  ASSERT_EQ(Archive, 6);
  ASSERT_EQ(Inbox2, 8);
  for (const auto& C : Cases) {
    C.Run();
    EXPECT_EQ(Count(C.Check), 1) << C.Name;
    // For a change that is not committed the second connection must still see the old state: after
    // DeleteByUID it finds the message, so the check gives 0.
    EXPECT_EQ(CommittedCount(C.Check), C.Commits ? 1 : 0) << C.Name;
    // Stores what the two uncommitted steps left open, so each case starts without an unfinished
    // transaction.
    DB.Commit();
  }
}

TEST_F(MessagesTest, DeletingTakesAttachmentsAndSearchRowsAlong) {
  auto WithAttachment = [&](int32_t F, const std::string& S, const std::string& UID) {
    TMsgFull M = Msg(F, S);
    M.Summary.UID = UID;
    M.Attachments = {{0, S + ".txt", "text/plain", "", "data"}};
    return DB.InsertMessage(M, "");
  };
  // Three messages in two folders share UID "2", to show that a UID only has meaning within its
  // folder.
  const int32_t One = WithAttachment(Inbox, "one", "1");
  WithAttachment(Inbox, "two", "2");
  WithAttachment(Inbox, "two again", "2");
  WithAttachment(Plain, "three", "2");
  WithAttachment(Plain, "four", "4");
  auto Rows = [&] {
    // Gives messages, attachments and search rows as one string. Each message here has one of
    // each, so the three numbers have to stay equal.
    return std::to_string(Count("SELECT COUNT(*) FROM messages")) + "/" +
           std::to_string(Count("SELECT COUNT(*) FROM attachments")) + "/" +
           std::to_string(Count("SELECT COUNT(*) FROM msg_search"));
  };
  EXPECT_EQ(Rows(), "5/5/5");
  DB.DeleteMessage(One);
  EXPECT_EQ(Rows(), "4/4/4");
  // Removes both messages with UID 2 in Inbox but not "three" in Plain, which has the same UID:
  // four become two.
  DB.DeleteByUID(Inbox, "2");
  EXPECT_EQ(Rows(), "2/2/2");
  // Empties the folder but keeps its row, which the last check looks for.
  DB.EmptyFolder(Plain);
  EXPECT_EQ(Rows(), "0/0/0");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM folders WHERE id=:p0", {Plain}), 1);
}

TEST_F(MessagesTest, FailedInsertLeavesNothingBehind) {
  // Makes the second attachment fail, when the message itself and the first attachment have
  // already been written.
  DB.Exec("CREATE TRIGGER refuse BEFORE INSERT ON attachments WHEN NEW.filename='bad' "
          "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  TMsgFull M = Msg(Inbox, "half");
  M.Attachments = {{0, "good", "text/plain", "", "g"}, {0, "bad", "text/plain", "", "b"}};
  EXPECT_THROW(DB.InsertMessage(M, "raw"), EDatabaseError);
  // This insert commits. Anything left of the failed one in an open transaction would be stored
  // along with it, so the counts afterwards would show it.
  Add(Inbox, "whole");
  EXPECT_EQ(CommittedCount("SELECT COUNT(*) FROM messages"), 1);
  EXPECT_EQ(CommittedCount("SELECT COUNT(*) FROM attachments"), 0);
  EXPECT_EQ(CommittedCount("SELECT COUNT(*) FROM msg_search"), 1);
}

TEST_F(MessagesTest, SavingADraftReplacesTheOldOneOnlyOnceTheNewOneIsStored) {
  TMsgFull D = Msg(Drafts, "draft 1");
  D.Summary.UID = "";
  D.Attachments = {{0, "plan.txt", "text/plain", "", "plan"}};
  // ID 0 means there is no older draft to replace. Without formatted text the column is NULL and
  // not an empty value.
  const int32_t First = DB.SaveDraft(0, D, nullptr);
  EXPECT_EQ(Count("SELECT draft_rtf IS NULL FROM messages WHERE id=:p0", {First}), 1);

  D.Summary.Subject = "draft 2";
  // Eight bytes with a zero before the closing brace, so a column read as a C string would lose
  // its end.
  const std::string Rtf("{\\rtf1\0}", 8);
  // The new draft is a new row with its own ID, so callers must keep the returned ID for the next
  // save; the old row, its attachments and its search text are gone.
  const int32_t Second = DB.SaveDraft(First, D, &Rtf);
  EXPECT_NE(Second, First);
  EXPECT_EQ(List(Drafts), (V{"draft 2"}));
  EXPECT_EQ(CommittedCount("SELECT COUNT(*) FROM messages"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM attachments WHERE message_id=:p0", {First}), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM msg_search WHERE message_id=:p0", {First}), 0);
  auto Q = DB.Open("SELECT draft_rtf FROM messages WHERE id=:p0", {Second});
  EXPECT_EQ(Q->AsBlob(0), Rtf);
  Q.reset();

  // Storing the new copy fails: the draft the user had is still there, whole.
  DB.Exec("CREATE TRIGGER refuse BEFORE INSERT ON messages WHEN NEW.subject='draft 3' "
          "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  D.Summary.Subject = "draft 3";
  EXPECT_THROW(DB.SaveDraft(Second, D, nullptr), EDatabaseError);
  // Commits whatever the failed save may have left open. If it had already deleted the old draft,
  // the deletion would become final here and the checks would fail.
  DB.Commit();
  EXPECT_EQ(CommittedCount("SELECT COUNT(*) FROM messages WHERE subject='draft 2'"), 1);
  EXPECT_EQ(CommittedCount("SELECT COUNT(*) FROM attachments"), 1);
  EXPECT_EQ(CommittedCount("SELECT COUNT(*) FROM msg_search"), 1);
}

TEST_F(MessagesTest, SearchIndexIsBuiltInBatchesAboveTheCursor) {
  std::vector<int32_t> IDs;
  // The word is only in the attachment, so the message can be found by it only through its search
  // row.
  for (int I = 0; I < 5; ++I) {
    TMsgFull M = Msg(Inbox, "m" + std::to_string(I));
    M.Attachments = {{0, "n.txt", "text/plain", "", "indexword" + std::to_string(I)}};
    IDs.push_back(DB.InsertMessage(M, ""));
  }
  // Keeps the row of the second message, so that the index run has one to pass over.
  DB.Exec("DELETE FROM msg_search WHERE message_id<>:p0", {IDs[1]});
  DB.RebuildTextIndex();  // as a store from before the search rows
  DB.Commit();
  EXPECT_EQ(List(Inbox, "indexword3"), V{});
  DB.FIndexTickBudget = std::chrono::hours(1);  // counts, not the clock, end these calls

  // A limit of zero or less does nothing.
  EXPECT_EQ(DB.BuildSearchIndex(0), 0);
  EXPECT_EQ(DB.BuildSearchIndex(-1), 0);
  // The first two messages without a row are the first and the third, as the second still has its
  // own. The cursor ends on the third, and with the row that was kept three are committed.
  EXPECT_EQ(DB.BuildSearchIndex(2), 2);
  EXPECT_EQ(DB.FIndexCursor, IDs[2]);
  EXPECT_EQ(CommittedCount("SELECT COUNT(*) FROM msg_search"), 3);
  // The limit of 25 is not reached: the last two messages are all that remain, and the next call
  // finds nothing.
  EXPECT_EQ(DB.BuildSearchIndex(25), 2);
  EXPECT_EQ(DB.FIndexCursor, IDs[4]);
  EXPECT_EQ(DB.BuildSearchIndex(25), 0);
  EXPECT_EQ(List(Inbox, "indexword3"), (V{"m3"}));
  auto Q = DB.Open("SELECT txt FROM msg_search WHERE message_id=:p0", {IDs[3]});
  // The leading space marks the row as made even when a message has no text to add. After it come
  // a line end and the text of the attachment.
  EXPECT_EQ(Q->AsText(0), " \r\nindexword3");
  Q.reset();

  // Rows below the cursor wait for the next run of the program.
  DB.Exec("DELETE FROM msg_search WHERE message_id=:p0", {IDs[0]});
  EXPECT_EQ(DB.BuildSearchIndex(25), 0);
  // Resets the cursor as a new start of the program would, after which the missing row below it is
  // found.
  DB.FIndexCursor = 0;
  EXPECT_EQ(DB.BuildSearchIndex(25), 1);
}

// A writer killed in the middle of a run of inserts leaves a sound file holding only whole messages.
TEST(MessagesCrash, KilledWriterLeavesOnlyWholeMessages) {
  TTempDir Dir;
  const std::string File = Dir.File("tovanmail.db");
  {
    // The store is prepared and closed before the fork, because an SQLite connection must not be
    // carried into a child process.
    TMailDB DB(File);
    DB.Exec("INSERT INTO folders(account_id, path, name, kind) VALUES(1, 'INBOX', 'INBOX', 1)");
    DB.Commit();
  }
  int Pipe[2];
  ASSERT_EQ(pipe(Pipe), 0);
  const pid_t Child = fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    close(Pipe[0]);
    // The child opens its own connection for the same reason.
    TMailDB DB(File);
    const std::string Body(20000, 'b');
    for (int I = 1; I <= 100000; ++I) {
      TMsgFull M;
      M.Summary.AccountID = 1;
      M.Summary.FolderID = 1;
      M.Summary.UID = std::to_string(I);
      M.Summary.Subject = "crash " + std::to_string(I);
      // Size serves here as a note of how many attachments belong to the message: I = 3 gives
      // four, I = 4 gives one. After the crash this is compared with the attachments found.
      M.Summary.Size = 1 + I % 4;  // the number of attachments this message carries
      M.BodyText = Body;
      for (int A = 0; A < M.Summary.Size; ++A)
        M.Attachments.push_back({0, "a" + std::to_string(A) + ".txt", "text/plain", "", Body});
      DB.InsertMessage(M, Body);
      // One byte for each hundred messages tells the parent how far the writer has come. It is
      // sent after the inserts have returned, so those hundred should be in the file.
      if (I % 100 == 0 && write(Pipe[1], "x", 1) != 1) _exit(3);
    }
    // Leaves without running the exit handlers inherited from the test program. Getting here means
    // that the child was not killed in time, which the parent notices.
    _exit(0);
  }
  // As long as the parent holds its own writing end, read would wait for ever if the child died
  // early.
  close(Pipe[1]);
  char Buf;
  int Batches = 0;
  while (Batches < 15 && read(Pipe[0], &Buf, 1) == 1) ++Batches;
  // SIGKILL cannot be caught, so the child gets no chance to close the store or finish a
  // transaction.
  kill(Child, SIGKILL);
  int Status = 0;
  // Waits until the child is really gone, so that its locks are released before the store is
  // opened here.
  waitpid(Child, &Status, 0);
  close(Pipe[0]);
  ASSERT_TRUE(WIFSIGNALED(Status)) << "the writer ended before it was killed";
  ASSERT_EQ(Batches, 15);

  TMailDB DB(File);
  // Opening the store has already brought back the committed work; this lets SQLite check the
  // structure of the whole file.
  auto Q = DB.Open("PRAGMA integrity_check");
  EXPECT_EQ(Q->AsText(0), "ok");
  Q.reset();
  const int64_t Messages = DB.Scalar("SELECT COUNT(*) FROM messages", {}, 0);
  // Fifteen bytes of a hundred messages each. There may be more, as the writer went on until it
  // was killed.
  EXPECT_GE(Messages, 1500) << "every committed message survives";
  // Counts messages whose number of attachments is not what Size says, or that have no search row.
  // Either would be a message stored in part.
  EXPECT_EQ(DB.Scalar("SELECT COUNT(*) FROM messages m WHERE size<>(SELECT COUNT(*) FROM attachments a "
                      "WHERE a.message_id=m.id) OR NOT EXISTS(SELECT 1 FROM msg_search s WHERE s.message_id=m.id)",
                      {}, -1),
            0);
  EXPECT_EQ(DB.Scalar("SELECT COUNT(*) FROM attachments WHERE message_id NOT IN (SELECT id FROM messages)", {}, -1), 0);
  // IDs start at 1, so the highest one equals the count unless a message is missing in between.
  EXPECT_EQ(DB.Scalar("SELECT MAX(id)-COUNT(*) FROM messages", {}, -1), 0) << "no gap: messages land in order";
}

TEST(MessagesSearchText, ReadableAttachmentsOnlyWithinTheCaps) {
  auto Text = [](std::vector<TAttachment> A) {
    TMsgFull M;
    M.Attachments = std::move(A);
    return TMailDB::MakeSearchText(M);
  };
  // Either a text type or a known extension is enough, both without regard to case. The extension
  // is taken from the last part of the name, so "dir.txt/file" has none. Each attachment that is
  // used adds a line end before its text.
  struct {
    const char* Name;
    TAttachmentArray Atts;
    std::string Want;
  } Cases[] = {
      {"text type", {{0, "a", "Text/Plain", "", "one"}}, "\r\none"},
      {"known extension", {{0, "Data.CSV", "application/octet-stream", "", "a,b"}}, "\r\na,b"},
      {"binary", {{0, "x.pdf", "application/pdf", "", "%PDF"}}, ""},
      {"no data", {{0, "empty.txt", "text/plain", "", ""}}, ""},
      {"extension of a folder", {{0, "dir.txt/file", "application/octet-stream", "", "no"}}, ""},
      {"in order", {{0, "1.txt", "", "", "one"}, {0, "2.log", "", "", "two"}}, "\r\none\r\ntwo"},
  };
  for (const auto& C : Cases) EXPECT_EQ(Text(C.Atts), C.Want) << C.Name;

  const std::string Long(250000, 'x');
  // The 2 is the line end in front; the 250000 bytes are cut to 200000.
  EXPECT_EQ(Text({{0, "l.txt", "text/plain", "", Long}}).size(), 2 + 200000u) << "one attachment gives 200000 bytes";
  std::vector<TAttachment> Many(3, {0, "l.txt", "text/plain", "", Long});
  // Three attachments would give three times 200002 bytes, so the limit on the whole falls inside
  // the second one.
  EXPECT_EQ(Text(Many).size(), 400000u) << "the whole text is cut at 400000 bytes";
  Many.push_back({0, "late.txt", "text/plain", "", "late"});
  EXPECT_EQ(Text(Many).find("late"), std::string::npos) << "nothing is added once the cap is reached";
}

TEST(MessagesSearchText, HtmlBodyHtmlFilesAndAttachedMessagesAsText) {
  TMsgFull M;
  M.BodyText = "plain body";
  M.BodyHtml = "<html><body><p>Hello <b>wide</b> world &amp; more</p></body></html>";
  // A forwarded message with a plain and an HTML part; its headers and both parts have to be
  // found.
  const std::string Forwarded =
      "From: \"Fwd Sender\" <fwd@example.com>\r\nTo: fwd-to@example.com\r\nCc: fwd-cc@example.com\r\n"
      "Subject: Forwarded subject\r\nMIME-Version: 1.0\r\nContent-Type: multipart/alternative; boundary=b\r\n\r\n"
      "--b\r\nContent-Type: text/plain\r\n\r\ninner plain\r\n--b\r\nContent-Type: text/html\r\n\r\n"
      "<p>inner <i>html</i></p>\r\n--b--\r\n";
  // Three ways in: an HTML file known only by its extension, an attached message known by its
  // type, and an .eml file that is no mail at all and must do no harm.
  M.Attachments = {{0, "page.HTML", "application/octet-stream", "", "<div>file <span>page</span></div>"},
                   {0, "fwd", "message/rfc822", "", Forwarded},
                   {0, "junk.eml", "application/octet-stream", "", std::string("\0\xff\x01 not mail", 12)}};
  const std::string T = TMailDB::MakeSearchText(M);
  for (const char* Want : {"Hello wide world & more", "file page", "Forwarded subject", "Fwd Sender fwd@example.com",
                           "fwd-to@example.com", "fwd-cc@example.com", "inner plain", "inner html"})
    EXPECT_NE(T.find(Want), std::string::npos) << Want << " in " << T;
  EXPECT_EQ(T.find("plain body"), std::string::npos) << "the plain body is searched in its own column";
  // Holds for all sources together: the HTML body, the HTML file and the HTML part inside the
  // attached message.
  EXPECT_EQ(T.find('<'), std::string::npos) << T;
}

TEST_F(MessagesTest, IdListMatchesTheListWithoutItsCapAndPagesReadBackInOrder) {
  // Numbers divisible by 3 are unread and those divisible by 10 flagged, which gives 1667 unread,
  // 500 flagged, and 166 that are both.
  DB.Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<5003) "
          "INSERT INTO messages(account_id, folder_id, subject, date, is_read, is_flagged) "
          "SELECT :p0, :p1, 's'||i, i, i%3<>0, i%10=0 FROM n",
          {Acc1, Inbox});
  // Without words all 5003 IDs come back; with words the cap of 5000 applies. The search for "s"
  // thus loses s1 to s3, of which s3 is unread, leaving 1666. "s500" finds s500 and s5000 to
  // s5003, of which only s5001 is unread.
  struct {
    const char* Search;
    TListFilter Filter;
    size_t Rows;
    int32_t Unread;
  } Cases[] = {{"", lfAll, 5003, 1667}, {"", lfUnread, 1667, 1667}, {"", lfFlagged, 500, 166},
               {"s500", lfAll, 5, 1}, {"s", lfAll, 5000, 1666}};
  for (const auto& C : Cases) {
    std::vector<int32_t> IDs;
    int32_t Unread = -1;
    DB.GetMessageIDs(Inbox, C.Search, C.Filter, ssFolder, 0, false, IDs, Unread);
    EXPECT_EQ(IDs.size(), C.Rows) << C.Search << C.Filter;
    EXPECT_EQ(Unread, C.Unread) << C.Search << C.Filter;
    const auto L = DB.GetMessageList(Inbox, C.Search, C.Filter, ssFolder, 0, false);
    // The list stops at 5000 rows while the IDs may go on, so the comparison runs over the list.
    for (size_t I = 0; I < L.size(); ++I) ASSERT_EQ(L[I].ID, IDs[I]) << "same order: " << I;
  }

  std::vector<int32_t> IDs;
  int32_t Unread = 0;
  DB.GetMessageIDs(Inbox, "", lfAll, ssFolder, 0, false, IDs, Unread);
  // Deliberately not in list order: the summaries have to follow the order asked for.
  const std::vector<int32_t> Page{IDs[7], IDs[3], IDs[5]};
  DB.DeleteMessage(IDs[3]);
  const auto S = DB.GetSummaries(Page);
  ASSERT_EQ(S.size(), 2u) << "a deleted message is left out";
  // The list runs down from s5003, so place 7 is s4996. The gap left by the deleted message is
  // closed up.
  EXPECT_EQ(S[0].ID, IDs[7]);
  EXPECT_EQ(S[1].ID, IDs[5]);
  EXPECT_EQ(S[0].Subject, "s4996");
  EXPECT_TRUE(DB.GetSummaries({}).empty());
  // IDs still holds the result of the earlier call and has to be emptied.
  DB.GetMessageIDs(0, "", lfAll, ssFolder, 0, false, IDs, Unread);
  EXPECT_TRUE(IDs.empty()) << "no folder selected";
}

// The unified inbox merges the inboxes' ids: the order and unread count of one query over all of
// them, with dates shared across folders and messages elsewhere left out.
TEST_F(MessagesTest, UnifiedInboxListsAsOneQueryWould) {
  // Out of five messages two go to each inbox and one to Projects, so 48 of the 60 belong in the
  // result.
  const int32_t Folders[] = {Inbox, Inbox2, Plain, Inbox, Inbox2};
  for (int N = 0; N < 60; ++N) {
    TMsgFull M = Msg(Folders[N % 5], "m" + std::to_string(N));
    // Only 13 dates for 60 messages, so the two inboxes have many dates in common and the ID has
    // to decide the order.
    M.Summary.Date = 45000 + (N * 7) % 13;  // many messages share a date
    M.Summary.IsRead = N % 3 == 0;
    DB.InsertMessage(M, "");
  }
  // The expected answer comes from one plain query over all inboxes, newest first and on equal
  // dates the highest ID first.
  std::vector<int32_t> Want;
  for (auto Q = DB.Open("SELECT m.id FROM messages m JOIN folders f ON f.id=m.folder_id WHERE f.kind=:p0 "
                        "ORDER BY m.date DESC, m.id DESC",
                        {(int32_t)fkInbox});
       !Q->Eof(); Q->Next())
    Want.push_back((int32_t)Q->AsInt(0));
  std::vector<int32_t> IDs;
  int32_t Unread = -1;
  DB.GetMessageIDs(AllInbox, "", lfAll, ssFolder, 0, false, IDs, Unread);
  EXPECT_EQ(IDs, Want);
  EXPECT_EQ(Unread, DB.Scalar("SELECT count(*) FROM messages m JOIN folders f ON f.id=m.folder_id WHERE f.kind=:p0 "
                              "AND m.is_read=0",
                              {(int32_t)fkInbox}, -1));
  ASSERT_EQ(Want.size(), 48u);
}

// Binary attachments that the raw message gives back are not stored twice; reading the message
// decodes them, and what the raw message does not hold is kept in the attachments table.
TEST_F(MessagesTest, BinaryAttachmentsComeFromTheRawMessage) {
  // Twenty bytes, the literal's closing zero included; the size check below counts on this number.
  const std::string Pdf("%PDF-1.4\0\x01\x02\xff binary", 20);
  const std::string Raw =
      "Subject: parts\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
      "--b\r\nContent-Type: text/plain\r\n\r\nbody\r\n"
      "--b\r\nContent-Type: application/pdf; name=\"a.pdf\"\r\nContent-Disposition: attachment; filename=\"a.pdf\"\r\n"
      "Content-Transfer-Encoding: base64\r\n\r\n" +
      B64Lines(Pdf) + "\r\n" +
      "--b\r\nContent-Type: text/csv; name=\"t.csv\"\r\nContent-Disposition: attachment; filename=\"t.csv\"\r\n\r\n"
      "x,y\r\n--b--\r\n";
  TMsgFull M;
  ParseRawMail(Raw, M);
  ASSERT_EQ(M.Attachments.size(), 2u);
  M.Summary.FolderID = Inbox;
  // The parsed PDF equals what the raw message gives, so only its size is stored and the data
  // column stays NULL.
  const int32_t ID = DB.InsertMessage(M, Raw);
  EXPECT_EQ(Count("SELECT count(*) FROM attachments WHERE message_id=:p0 AND data IS NULL AND filename='a.pdf' "
                  "AND size=20",
                  {ID}),
            1);
  EXPECT_EQ(Count("SELECT count(*) FROM attachments WHERE message_id=:p0 AND data IS NOT NULL", {ID}), 1)
      << "text keeps its bytes for the deep search";

  // A copy whose raw message lacks the attachment (a draft, a sent copy built apart) keeps its bytes.
  TMsgFull Other = M;
  // Now the data differs from what the raw message holds, so leaving it out would bring back the
  // wrong bytes on reading.
  Other.Attachments[0].Data = "other bytes";
  const int32_t Kept = DB.InsertMessage(Other, Raw);
  EXPECT_EQ(Count("SELECT count(*) FROM attachments WHERE message_id=:p0 AND data IS NULL", {Kept}), 0);

  // Both ways of storing have to look the same to a reader: one PDF is decoded from the raw
  // message, the other comes from the table.
  for (auto [Id, Want] : {std::pair{ID, Pdf}, std::pair{Kept, std::string("other bytes")}}) {
    TMsgFull R;
    ASSERT_TRUE(DB.GetMessage(Id, R, true));
    ASSERT_EQ(R.Attachments.size(), 2u);
    EXPECT_EQ(R.Attachments[0].Data, Want);
    EXPECT_EQ(R.Attachments[1].Data, "x,y");
    ASSERT_TRUE(DB.GetMessage(Id, R, false));
    EXPECT_TRUE(R.Attachments[0].Data.empty());
  }
  EXPECT_EQ(DB.GetRaw(ID), Raw);
}

// A sync or an import parses binary attachments without decoding them: the store keeps their size,
// no bytes, and reading the message decodes them from the raw message.
TEST_F(MessagesTest, UndecodedBinaryAttachmentsReadBackFromTheRawMessage) {
  struct TCase {
    const char* Name;
    const char* Mime;
    std::string Bytes;
    bool Searched;  // its text is read for the search text
  };
  // The sizes cover the ways base64 can end, as the size must be right without decoding: 7 bytes
  // leave one over from groups of three and need two padding letters, 200 leave two and need one,
  // 6 need none.
  const std::vector<TCase> Cases = {
      {"a.pdf", "application/pdf", std::string("%PDF\0\x01\xff", 7), false},  // two padding letters
      {"b.bin", "application/octet-stream", std::string(200, '\xfe'), false}, // one, over several lines
      {"c.jpg", "image/jpeg", "JFIF!!", false},                               // none
      {"note.txt", "application/octet-stream", "ocelot notes", true},
      {"empty.bin", "application/octet-stream", "", false}};
  std::string Raw = "Subject: undecoded\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
                    "--b\r\nContent-Type: text/plain\r\n\r\nbody\r\n";
  for (const TCase& C : Cases)
    Raw += std::string("--b\r\nContent-Type: ") + C.Mime + "; name=\"" + C.Name +
           "\"\r\nContent-Disposition: attachment\r\nContent-Transfer-Encoding: base64\r\n\r\n" + B64Lines(C.Bytes) +
           "\r\n";
  Raw += "--b--\r\n";
  TMsgFull M;
  // The callback decides for each attachment whether the parser decodes it.
  ParseRawMail(Raw, M, 0, TMailDB::AttachmentUse);
  ASSERT_EQ(M.Attachments.size(), Cases.size());
  M.Summary.FolderID = Inbox;
  const int32_t ID = DB.InsertMessage(M, Raw);
  TMsgFull R;
  ASSERT_TRUE(DB.GetMessage(ID, R, true));
  ASSERT_EQ(R.Attachments.size(), Cases.size());
  for (size_t I = 0; I < Cases.size(); ++I) {
    const TCase& C = Cases[I];
    // Only the note is decoded while parsing, because its text goes into the search row.
    EXPECT_EQ(M.Attachments[I].Data.empty(), !C.Searched) << C.Name;
    EXPECT_EQ(R.Attachments[I].Data, C.Bytes) << C.Name;
    // Even the note has no bytes in the table, as the raw message can give them back. The sizes
    // must still be exact, also 0 for the empty file.
    EXPECT_EQ(Count("SELECT count(*) FROM attachments WHERE message_id=:p0 AND filename=:p1 AND data IS NULL AND "
                    "size=:p2",
                    {ID, C.Name, (int64_t)C.Bytes.size()}),
              1)
        << C.Name;
  }
  EXPECT_EQ(List(Inbox, "ocelot"), (V{"undecoded"}));
}

// Every corpus message reads back with the attachments its parse gave, whatever holds their bytes,
// also when it was parsed as a sync stores it (binary attachments not decoded).
TEST_F(MessagesTest, CorpusMessagesReadBackWithTheirAttachments) {
  TOVAN_NEED_CORPUS();
  int Messages = 0, FromRaw = 0;
  for (const std::string& Path : CorpusMailFiles()) {
    const std::string Raw = ReadFile(Path);
    TMsgFull M;
    // Parsed in full as the reference for both rounds below.
    ParseRawMail(Raw, M);
    // The first round decodes everything, the second only what AttachmentUse asks for. The cast
    // gives the null pointer the same type as the other element, which a braced list in a for loop
    // needs.
    for (TPartUse (*Use)(const TAttachment&) : {static_cast<TPartUse (*)(const TAttachment&)>(nullptr),
                                                &TMailDB::AttachmentUse}) {
      TMsgFull Stored;
      ParseRawMail(Raw, Stored, 0, Use);
      Stored.Summary.FolderID = Inbox;
      const int32_t ID = DB.InsertMessage(Stored, Raw);
      ++Messages;
      // Counts attachments that really depend on the raw message; empty ones are left out, as they
      // would prove nothing.
      FromRaw += (int)Count("SELECT count(*) FROM attachments WHERE message_id=:p0 AND data IS NULL AND size>0", {ID});
      TMsgFull R;
      ASSERT_TRUE(DB.GetMessage(ID, R, true));
      ASSERT_EQ(R.Attachments.size(), M.Attachments.size()) << Path;
      for (size_t I = 0; I < M.Attachments.size(); ++I) {
        EXPECT_EQ(R.Attachments[I].FileName, M.Attachments[I].FileName) << Path;
        EXPECT_EQ(R.Attachments[I].Data, M.Attachments[I].Data) << Path << " #" << I;
      }
      EXPECT_EQ(DB.GetRaw(ID), Raw) << Path;
    }
  }
  // Guards against a test that passes because it had little to do. Each file counts twice, once
  // per round, so this takes more than a hundred files.
  EXPECT_GT(Messages, 200);
  EXPECT_GT(FromRaw, 40);
}
