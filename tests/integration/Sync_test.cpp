// Sync_test.cpp — the synchronisation worker against the fixture's Dovecot, asserting on what
// the store then holds and on what Dovecot says it sent.
#include <random>
#include <regex>

#include "FakeServer.h"
#include "MailNetSupport.h"
#include "uLang.h"
#include "uMime.h"

namespace {

std::vector<std::string> Messages(int From, int To, const std::string& Tag, double AgeDays = 30) {
  std::vector<std::string> L;
  for (int I = From; I <= To; ++I)
    L.push_back(TestMessage(Tag + " " + std::to_string(I), Tag + std::to_string(I) + "@tovan.test", DaysAgo(AgeDays)));
  return L;
}

// Every stored message is in the word index (its cursor at the newest), and the index answers
// as the scan does.
void ExpectAllIndexed(TMailDB& DB, const std::vector<std::string>& Words) {
  EXPECT_EQ(DB.TextBacklogCount(), 0);
  // The two defaults differ on purpose: a cursor that was never written reads as -1, which cannot
  // equal the highest message id and so fails the check.
  EXPECT_EQ(DB.Scalar("SELECT value FROM store_state WHERE key='text_index_cursor'", {}, -1),
            DB.Scalar("SELECT max(id) FROM messages", {}, 0));
  for (const std::string& W : Words) {
    // The same search runs first with the index off, then with it on, and the number of hits must
    // agree. The flag ends up true, so later searches in the test use the index again.
    DB.FUseTextIndex = false;
    const size_t Scan = DB.GetMessageList(0, W, lfAll, ssAll, 0, false).size();
    DB.FUseTextIndex = true;
    EXPECT_EQ(DB.GetMessageList(0, W, lfAll, ssAll, 0, false).size(), Scan) << W;
  }
}

}  // namespace

class SyncRun : public MailNetTest {
protected:
  // The message bodies Dovecot sent in the user's last finished session, from its logout line.
  int LastBodyCount(const std::string& User, size_t& Sessions) {
    // The whole log is read anew on each call, so a caller can poll until a line for the user
    // appears.
    const std::string Log = ReadFile(S["TOVAN_SERVERS_DIR"] + "/dovecot/dovecot.log");
    // The closing parenthesis after User keeps sync1 from matching the lines of sync10, and [^\n]*
    // keeps a match within one log line. User goes into the pattern unescaped, so it must hold no
    // regex characters.
    std::regex Line("imap\\(" + User + "\\)[^\\n]*body_count=([0-9]+)");
    // -1 means that no session of this user has been logged yet, while 0 means that the last one
    // sent no bodies. Callers rely on the difference.
    int Last = -1;
    Sessions = 0;
    for (std::sregex_iterator It(Log.begin(), Log.end(), Line), End; It != End; ++It, ++Sessions)
      Last = std::stoi((*It)[1]);
    return Last;
  }
  std::vector<std::string> StoredUids(int32_t FolderId) {
    // Ordering by id gives the order of insertion, which lets a test check in what order messages
    // were stored and not just which ones.
    std::vector<std::string> L;
    for (auto Q = DB->Open("SELECT uid FROM messages WHERE folder_id=:p0 ORDER BY id", {FolderId}); !Q->Eof(); Q->Next())
      L.push_back(Q->AsText(0));
    return L;
  }
  // Path is the name as the server spells it, still encoded, such as "Caf&AOk-". A folder the
  // store does not know gives 0.
  int32_t Folder(const TAccount& A, const std::string& Path) {
    return static_cast<int32_t>(
        DB->Scalar("SELECT id FROM folders WHERE account_id=:p0 AND path=:p1", {A.ID, Path}, 0));
  }
};

TEST_F(SyncRun, FirstRunTakesTheNewestMaxFirstThenFillsInQuietly) {
  auto C = Login("sync1");
  ASSERT_TRUE(C->SelectFolder("INBOX"));
  Seed("sync1", "", Messages(1, 5000, "bulk", 10));
  // The messages were delivered after the first SELECT, so the folder is selected again before the
  // search that has to list all 5000.
  ASSERT_TRUE(C->SelectFolder("INBOX"));
  std::vector<std::string> Server;
  ASSERT_TRUE(C->UIDSearchAll(Server));
  C->Logout();
  ASSERT_EQ(Server.size(), 5000u);
  std::vector<uint32_t> Uids;
  // The UIDs are compared as numbers because text would sort "999" above "1000". The reverse
  // iterators below then put the highest first.
  for (const auto& U : Server) Uids.push_back(static_cast<uint32_t>(std::stoul(U)));
  std::sort(Uids.rbegin(), Uids.rend());

  TAccount A = Account("sync1");
  auto R = RunSync({A}, 500);
  EXPECT_TRUE(R.Errors.empty()) << R.Errors[0];
  const int32_t Inbox = Folder(A, "INBOX");
  const auto Stored = StoredUids(Inbox);
  ASSERT_EQ(Stored.size(), 500u);
  for (size_t I = 0; I < Stored.size(); ++I) ASSERT_EQ(Stored[I], std::to_string(Uids[I])) << "newest first, at " << I;
  EXPECT_EQ(R.NewCount, 500);  // unread mail of a first run counts
  // The count reported to the user and the marker in the store are separate: 500 messages are
  // announced, yet none of these ten-day-old ones is marked new.
  EXPECT_EQ(Count("is_new=1"), 0);
  EXPECT_EQ(R.PerAccount, (std::vector<std::string>{std::to_string(A.ID) + "=500"}));
  EXPECT_EQ(CommittedMessages(), 500);
  // At least one folder notification is expected for each run of twenty messages, so 25 for 500,
  // which lets a list fill up while the run goes on.
  EXPECT_GE(R.FolderDone, 500 / 20);
  // The text must match byte for byte, including the UTF-8 dash. The inbox appears under its
  // display name "Postvak IN", not under its server path.
  EXPECT_NE(std::find(R.Statuses.begin(), R.Statuses.end(),
                      Format(TR("%s: %s \xe2\x80\x93 bericht %d van %d"), {A.Name, "Postvak IN", 500, 500})),
            R.Statuses.end())
      << R.Statuses[R.Statuses.size() - 2];
  // rfind with position 0 tests for a prefix, since the time that follows differs from run to run.
  EXPECT_EQ(R.Statuses.back().rfind(TR("Synchronisatie voltooid om "), 0), 0u) << R.Statuses.back();
  ExpectAllIndexed(*DB, {"bulk", "bulk 4999", "bulk4990@tovan.test", "nowhere"});

  // The next run fills in the 4500 older messages without announcing any of them.
  R = RunSync({A}, 500);
  // The run gets the same 500 as before and still stores all the rest: 500 + 4500 = 5000.
  EXPECT_EQ(Count("folder_id=:p0", {Inbox}), 5000);
  std::vector<std::string> All = StoredUids(Inbox), Want = Server;
  // Sorting as text is enough here, because both lists only need the same order. Comparing whole
  // lists catches a message stored twice as well as one left out, which a count could miss if both
  // happened.
  std::sort(All.begin(), All.end());
  std::sort(Want.begin(), Want.end());
  EXPECT_EQ(All, Want) << "every message once, though many fetches were on the wire at a time";
  ExpectAllIndexed(*DB, {"bulk", "bulk 12", "bulk7@tovan.test"});
  EXPECT_EQ(R.NewCount, 0);
  EXPECT_TRUE(R.PerAccount.empty());
  EXPECT_EQ(Count("is_new=1"), 0);
}

TEST_F(SyncRun, UnchangedFolderFetchesNothingAndVanishedMailGoes) {
  SeedNewInbox("sync2", Messages(1, 5, "keep"));
  TAccount A = Account("sync2");
  RunSync({A});
  const int32_t Inbox = Folder(A, "INBOX");
  ASSERT_EQ(Count("folder_id=:p0", {Inbox}), 5);
  // A copy filed locally that waits for its server UID, and one that exists only here.
  TMsgFull Local;
  Local.Summary.AccountID = A.ID;
  Local.Summary.FolderID = Inbox;
  // IMAP UIDs are numbers, so "L1" can never appear in the server's list. The synchronisation must
  // not take that absence for a deletion.
  Local.Summary.UID = "L1";
  Local.Summary.Subject = "local only";
  DB->InsertMessage(Local, "");

  size_t Before = 0, After = 0;
  // Dovecot writes the line when a session ends, so the number of sessions is noted before the
  // run. Without waiting for it to grow, the check could read the count of the earlier run, which
  // did fetch bodies.
  LastBodyCount("sync2", Before);
  auto R = RunSync({A});
  // The comma makes each poll refresh After first and then compare it with Before.
  EXPECT_TRUE(WaitUntil([&] { return LastBodyCount("sync2", After), After > Before; }, 5000));
  EXPECT_EQ(LastBodyCount("sync2", After), 0) << "a folder the store already holds is not fetched again";
  EXPECT_EQ(R.NewCount, 0);

  auto C = Login("sync2");
  ASSERT_TRUE(C->SelectFolder("INBOX"));
  std::vector<std::string> Uids;
  ASSERT_TRUE(C->UIDSearchAll(Uids));
  // The second message is marked for deletion and removed by the EXPUNGE below, while the third
  // changes its flags only. One run thus has to handle a removal and a flag change in messages it
  // already holds.
  ASSERT_TRUE(C->UIDStore(Uids[1], "+FLAGS.SILENT (\\Deleted)"));
  ASSERT_TRUE(C->UIDStore(Uids[2], "+FLAGS.SILENT (\\Flagged \\Seen)"));
  ASSERT_TRUE(C->Expunge());
  C->Logout();
  RunSync({A}, 0, true);
  // Five from the server plus the local copy made six, and the expunged message leaves five.
  EXPECT_EQ(Count("folder_id=:p0", {Inbox}), 5);  // 4 from the server, the local copy
  EXPECT_EQ(Count("uid=:p0", {Uids[1]}), 0);
  EXPECT_EQ(Count("uid='L1'"), 1);
  EXPECT_EQ(Count("uid=:p0 AND is_flagged=1 AND is_read=1", {Uids[2]}), 1);
}

TEST_F(SyncRun, DatesNewMarkerAdoptionAndContacts) {
  auto C = Login("sync3");
  ASSERT_TRUE(C->SelectFolder("INBOX"));
  ASSERT_TRUE(C->SelectFolder("Sent"));
  Seed("sync3", "", {TestMessage("old", "old@tovan.test", DaysAgo(40))});
  C->Logout();
  TAccount A = Account("sync3");
  // This run makes the account known to the store, so that the mail delivered below arrives in a
  // later run and not in a first one.
  RunSync({A});
  const int32_t Sent = Folder(A, "Sent"), Inbox = Folder(A, "INBOX");
  ASSERT_GT(Sent, 0);
  // The copy the program filed after sending, waiting for its server UID.
  TMsgFull Pending;
  Pending.Summary.AccountID = A.ID;
  Pending.Summary.FolderID = Sent;
  Pending.Summary.Subject = "sent by us";
  // No UID is set. The Message-ID, brackets included, is what ties this row to the server's copy
  // delivered to Sent further down.
  Pending.MessageID = "<pending@tovan.test>";
  DB->InsertMessage(Pending, "");

  // Taken before the deliveries, this is the lower bound for the arrival times checked below.
  const double Seeded = NowDateTime();
  // Although delivered as seen, this one-day-old message is expected to be stored as new and
  // unread.
  Seed("sync3", "", {TestMessage("fresh but seen", "fresh@tovan.test", DaysAgo(1), "Carol <carol@tovan.test>")}, "S");
  Seed("sync3", "", {TestMessage("from the future", "future@tovan.test", DaysAgo(-3))});
  Seed("sync3", "", {TestMessage("no date", "nodate@tovan.test", "")});
  Seed("sync3", "Sent", {TestMessage("sent by us", "pending@tovan.test", DaysAgo(0.1))}, "S");
  const double Before = NowDateTime();
  auto R = RunSync({A});
  const double After = NowDateTime();
  EXPECT_TRUE(R.Errors.empty());

  EXPECT_EQ(Count("subject='fresh but seen' AND is_new=1 AND is_read=0"), 1);
  (void)Before;
  for (const char* Subject : {"from the future", "no date"}) {  // the arrival: when the file was dropped in
    // The date is stored in days and Scalar yields a whole number, so the query scales it to
    // seconds and the division turns it back. The cut-off fraction can lose almost a second, hence
    // the slack in the bounds.
    const double D = DB->Scalar("SELECT CAST(date * 86400 AS INTEGER) FROM messages WHERE subject=:p0", {Subject}, 0) / 86400.0;
    EXPECT_GE(D, Seeded - 2.0 / 86400) << Subject;
    EXPECT_LE(D, After + 1.0 / 86400) << Subject;
  }
  EXPECT_EQ(Count("folder_id=:p0", {Sent}), 1) << "the pending copy takes the UID, nothing is stored twice";
  EXPECT_EQ(Count("folder_id=:p0 AND message_id='<pending@tovan.test>' AND uid<>''", {Sent}), 1);
  // The three inbox deliveries count as new; the message in Sent does not.
  EXPECT_EQ(R.NewCount, 3);
  EXPECT_NE(R.PerAccount.size(), 0u);
  EXPECT_EQ(DB->Scalar("SELECT COUNT(*) FROM contacts WHERE email='carol@tovan.test'", {}, 0), 1);
  EXPECT_EQ(Count("folder_id=:p0", {Inbox}), 4);
}

// A message without a usable Date takes the server's INTERNALDATE, and the list sorts it there; a
// readable Date still wins over the arrival.
TEST_F(SyncRun, MessagesWithoutAUsableDateTakeTheServersArrivalTime) {
  auto C = Login("arrive1");
  // In the first three rows Want is Arrival less the hour of the +0100 zone: 09:07:01 becomes
  // 08:07:01. In the last row Want comes from the Date header and Arrival must be ignored.
  struct {
    const char* Subject;
    std::string Date;        // the header; empty: none
    TDateParts Arrival;      // the INTERNALDATE given with APPEND, in +0100
    TDateParts Want;         // stored, in UTC
  } Cases[] = {
      {"no date", "", {2024, 3, 5, 9, 7, 1}, {2024, 3, 5, 8, 7, 1}},
      {"unreadable date", "sometime last week", {2024, 3, 4, 23, 30, 0}, {2024, 3, 4, 22, 30, 0}},
      {"from the future", DaysAgo(-30), {2024, 3, 6, 12, 0, 0}, {2024, 3, 6, 11, 0, 0}},
      {"dated", "Thu, 01 Feb 2024 10:00:00 +0000", {2024, 3, 7, 12, 0, 0}, {2024, 2, 1, 10, 0, 0}},
  };
  int Serial = 0;
  for (const auto& Cs : Cases) {
    const std::string M = TestMessage(Cs.Subject, "arrive" + std::to_string(++Serial) + "@tovan.test", Cs.Date);
    char When[40];
    // IMAP wants English month names whatever the locale, so the text is built by hand. Just
    // February and March are provided for, and Arrival has to fall in one of them.
    std::snprintf(When, sizeof When, "%02d-%s-%04d %02d:%02d:%02d +0100", Cs.Arrival.Day,
                  Cs.Arrival.Month == 2 ? "Feb" : "Mar", Cs.Arrival.Year, Cs.Arrival.Hour, Cs.Arrival.Minute,
                  Cs.Arrival.Second);
    ASSERT_TRUE(C->AppendEx("INBOX", "", When, {M.substr(0, M.size() - 2)})) << C->ResultString;
  }
  C->Logout();
  TAccount A = Account("arrive1");
  auto R = RunSync({A});
  ASSERT_TRUE(R.Errors.empty()) << R.Errors[0];
  // timegm reads the fields as UTC, where mktime would apply the zone of the machine. The struct
  // counts years from 1900 and months from 0, so March 2024 becomes 124 and 2.
  auto UtcSeconds = [](const TDateParts& P) {
    std::tm Tm{};
    Tm.tm_year = P.Year - 1900, Tm.tm_mon = P.Month - 1, Tm.tm_mday = P.Day;
    Tm.tm_hour = P.Hour, Tm.tm_min = P.Minute, Tm.tm_sec = P.Second;
    return int64_t(timegm(&Tm));
  };
  for (const auto& Cs : Cases) {
    auto Q = DB->Open("SELECT date FROM messages WHERE subject=:p0", {Cs.Subject});
    ASSERT_FALSE(Q->Eof()) << Cs.Subject;
    // Dates are floating-point days, so they are compared within half a second instead of exactly.
    EXPECT_NEAR(Q->AsFloat(0), UnixToDateTime(UtcSeconds(Cs.Want)), 0.5 / 86400) << Cs.Subject;
  }
  const int32_t Inbox = Folder(A, "INBOX");
  std::vector<std::string> Order;
  for (const auto& S : DB->GetMessageList(Inbox, "", lfAll, ssFolder, 0, false)) Order.push_back(S.Subject);
  // By stored time these are 6 March, 5 March, 4 March and 1 February. The order differs from that
  // of the APPENDs, so insertion order could not pass for sorting.
  EXPECT_EQ(Order, (std::vector<std::string>{"from the future", "no date", "unreadable date", "dated"}))
      << "newest first, each where its arrival puts it";
}

TEST_F(SyncRun, FailingAccountIsReportedWhileOthersSync) {
  SeedNewInbox("sync4", Messages(1, 3, "ok"));
  TAccount Bad = Account("sync5");
  Bad.InPass = "wrong";
  TAccount Good = Account("sync4");
  // The failing account goes first, to show that its error does not keep the next one from
  // running.
  auto R = RunSync({Bad, Good});
  ASSERT_EQ(R.Errors.size(), 1u);
  EXPECT_EQ(R.Errors[0].rfind(TR("IMAP-aanmelding bij ") + "localhost", 0), 0u) << R.Errors[0];
  // With an error in the run, the last status is that error and not the usual completion text.
  EXPECT_EQ(R.Statuses.back(), TR("Fout: ") + R.Errors[0]);
  EXPECT_EQ(Count("account_id=:p0", {Good.ID}), 3);
  EXPECT_EQ(R.PerAccount, (std::vector<std::string>{std::to_string(Good.ID) + "=3"}));
}

TEST_F(SyncRun, AwkwardFolderNamesAndQuickMode) {
  auto C = Login("sync6");
  // The names cover quotes, a space, nesting and modified UTF-7, in which &AOk- is é. Each must
  // survive the listing, the SELECT and the store unchanged.
  const std::vector<std::string> Paths = {"Envoy&AOk-s", "Say \"hi\"", "with space", "d1/d2/d3/d4", "Caf&AOk-"};
  for (const auto& P : Paths) ASSERT_EQ(C->CommandWithArg("CREATE ", P, ""), "OK") << C->ResultString;
  int N = 0;
  for (const auto& P : Paths) {
    std::string Disk = P;
    // On disk the levels of a mailbox are joined by dots, so d1/d2/d3/d4 is delivered to
    // d1.d2.d3.d4.
    std::replace(Disk.begin(), Disk.end(), '/', '.');
    Seed("sync6", Disk, Messages(N, N + 1, "f"));
    // Each folder gets its own pair of numbers (0 and 1, then 2 and 3), so that no Message-ID
    // occurs in two folders.
    N += 2;
  }
  C->Logout();
  TAccount A = Account("sync6");
  auto R = RunSync({A});
  EXPECT_TRUE(R.Errors.empty());
  for (const auto& P : Paths) EXPECT_EQ(Count("folder_id=:p0", {Folder(A, P)}), 2) << P;
  TFolderInfo F;
  ASSERT_TRUE(DB->GetFolder(Folder(A, "Caf&AOk-"), F));
  // The display name is the last part of the path, decoded, while the path itself stays as the
  // server gave it.
  EXPECT_EQ(F.Name, "Caf\xc3\xa9");
  ASSERT_TRUE(DB->GetFolder(Folder(A, "d1/d2/d3/d4"), F));
  EXPECT_EQ(F.Name, "d4");
  ASSERT_TRUE(DB->GetFolder(Folder(A, "Envoy&AOk-s"), F));
  EXPECT_EQ(F.Kind, fkSent);

  // Quick mode asks STATUS of each ordinary folder and skips those that did not change.
  Seed("sync6", "Say \"hi\"", Messages(100, 100, "late"));
  R = RunSync({A}, 0, false, smQuick);
  const std::string Checking = TR(" controleren\xe2\x80\xa6");
  // R is captured by reference, so this looks at the statuses of whichever run was last assigned
  // to it.
  auto Checked = [&](const std::string& Name) {
    return std::find(R.Statuses.begin(), R.Statuses.end(), A.Name + ": " + Name + Checking) != R.Statuses.end();
  };
  EXPECT_TRUE(Checked("Say \"hi\""));
  EXPECT_FALSE(Checked("with space"));
  EXPECT_FALSE(Checked("d4"));
  EXPECT_EQ(Count("folder_id=:p0", {Folder(A, "Say \"hi\"")}), 3);

  // Folder mode touches only the one folder asked for.
  Seed("sync6", "with space", Messages(200, 200, "late"));
  // Two folders receive mail but the run names one. The other must stay at two messages, although
  // it has something to fetch.
  Seed("sync6", "d1.d2.d3.d4", Messages(201, 201, "late"));
  R = RunSync({A}, 0, false, smFolder, A.ID, "with space");
  EXPECT_EQ(Count("folder_id=:p0", {Folder(A, "with space")}), 3);
  EXPECT_EQ(Count("folder_id=:p0", {Folder(A, "d1/d2/d3/d4")}), 2);
}

TEST_F(SyncRun, RebuiltFolderIsRekeyedByMessageId) {
  auto C = Login("sync7");
  ASSERT_EQ(C->Command("CREATE Box"), "OK");
  const auto Msgs = Messages(1, 4, "rk");
  for (const auto& M : Msgs) ASSERT_TRUE(C->AppendEx("Box", "", "", {M.substr(0, M.size() - 2)}));
  TAccount A = Account("sync7");
  RunSync({A});
  const int32_t Box = Folder(A, "Box");
  ASSERT_EQ(Count("folder_id=:p0", {Box}), 4);
  const int64_t Kept = DB->Scalar("SELECT id FROM messages WHERE subject='rk 1'", {}, 0);
  // The label is set in the store and never sent to the server, so it survives the rebuild only if
  // the row itself is kept.
  DB->SetLabel(static_cast<int32_t>(Kept), 3);

  // The server rebuilds the folder: a new UIDVALIDITY, the messages in another order, one gone.
  ASSERT_EQ(C->Command("DELETE Box"), "OK");
  ASSERT_EQ(C->Command("CREATE Box"), "OK");
  // These are indexes into Msgs: "rk 4", "rk 1" and "rk 2" get UIDs 1, 2 and 3, and "rk 3" stays
  // out. UID 1 used to be "rk 1", so matching by the old UIDs would tie rows to the wrong
  // messages.
  for (int I : {3, 0, 1}) ASSERT_TRUE(C->AppendEx("Box", "", "", {Msgs[I].substr(0, Msgs[I].size() - 2)}));
  ASSERT_TRUE(C->SelectFolder("Box"));
  std::map<std::string, std::string> UidOf;  // subject -> new UID
  ASSERT_TRUE(C->SelectFolder("Box"));
  // The folder was just created, so its UIDs run from 1 to 3. Reading each message back records
  // which subject really got which UID, instead of assuming it.
  for (int U = 1; U <= 3; ++U) {
    std::string Raw;
    ASSERT_TRUE(C->FetchPeek(U, Raw));
    TMsgFull M;
    ParseRawMail(Raw, M);
    UidOf[M.Summary.Subject] = std::to_string(U);
  }
  // Dovecot logs a session's body count when it ends: wait for this session's line, so that the
  // count looked at below is the synchronisation's own.
  size_t Before = 0, After = 0;
  LastBodyCount("sync7", Before);
  C->Logout();
  ASSERT_TRUE(WaitUntil([&] { return LastBodyCount("sync7", After), After > Before; }, 5000));
  // The baseline moves past the session of C, which fetched three bodies itself. The next line to
  // appear is then that of the run.
  Before = After;
  auto R = RunSync({A});
  EXPECT_TRUE(R.Errors.empty());
  EXPECT_EQ(Count("folder_id=:p0", {Box}), 3);
  EXPECT_EQ(Count("subject='rk 3'"), 0) << "gone from the server";
  EXPECT_EQ(DB->Scalar("SELECT label FROM messages WHERE id=:p0", {Kept}, 0), 3) << "local state kept";
  for (const auto& [Subject, Uid] : UidOf) EXPECT_EQ(Count("subject=:p0 AND uid=:p1", {Subject, Uid}), 1) << Subject;
  EXPECT_TRUE(WaitUntil([&] { return LastBodyCount("sync7", After), After > Before; }, 5000));
  EXPECT_EQ(LastBodyCount("sync7", After), 0) << "re-keyed messages are not downloaded again";
}

TEST_F(SyncRun, TerminationStopsBetweenMessages) {
  SeedNewInbox("sync8", Messages(1, 300, "t"));
  TAccount A = Account("sync8");
  // The callback compares whole status texts, so this must equal the progress line of message 30
  // exactly; otherwise the run is never stopped and all 300 are stored.
  const std::string Stop = Format(TR("%s: %s \xe2\x80\x93 bericht %d van %d"), {A.Name, "Postvak IN", 30, 300});
  auto R = RunSync({A, Account("sync9")}, 0, false, smAll, 0, "", [&](TSyncThread& T, const std::string& Text) {
    if (Text == Stop) T.Terminate();
  });
  EXPECT_TRUE(R.Done);
  const int64_t Stored = Count("folder_id=:p0", {Folder(A, "INBOX")});
  // Both 29 and 30 are accepted, because the progress line of message 30 does not tell whether
  // that message itself is already stored.
  EXPECT_GE(Stored, 29);
  EXPECT_LE(Stored, 30);
  EXPECT_EQ(CommittedMessages(), Stored) << "what was stored before the stop is durable";
  EXPECT_TRUE(R.PerAccount.empty()) << "a terminated account reports no new mail";
  EXPECT_EQ(Count("account_id<>:p0", {A.ID}), 0) << "the next account is not started";
  // A stopped run still closes with the completion text.
  EXPECT_EQ(R.Statuses.back().rfind(TR("Synchronisatie voltooid om "), 0), 0u);
}

// Mail whose runs of twenty are several MiB, more than is parsed ahead of the store, and two
// messages larger than the pack files' write queue: every message whole, once, and indexed.
TEST_F(SyncRun, LargeMessagesAreStoredWholeAndIndexed) {
  // The fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 R(7);
  std::vector<std::string> Sent;
  for (int N = 1; N <= 42; ++N) {
    // Messages 1 to 40 carry 301,000 to 340,000 bytes and the last two just over 5 MiB. Base64
    // adds a third, so the first twenty come to about 8 MB. Adding N gives each a different
    // length, which helps to expose mixed-up contents.
    std::string Data(N > 40 ? (5 << 20) + N : 300000 + N * 1000, '\0');
    for (char& C : Data) C = (char)(R() & 0xff);
    Sent.push_back("From: Big <big@tovan.test>\r\nSubject: large " + std::to_string(N) + "\r\nMessage-ID: <large" +
                   std::to_string(N) + "@t>\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
                   "--b\r\nContent-Type: text/plain\r\n\r\nword" + std::to_string(N) + " inside\r\n--b\r\n"
                   "Content-Type: application/octet-stream; name=\"f.bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                   B64Lines(Data) + "\r\n--b--\r\n");
  }
  SeedNewInbox("sync10", Sent);
  auto Run = RunSync({Account("sync10")});
  EXPECT_TRUE(Run.Errors.empty()) << Run.Errors[0];
  ASSERT_EQ(Count("subject LIKE 'large %'"), 42);
  // substr counts from 1, so position 7 skips "large " and leaves the number, and message N is
  // Sent[N - 1]. The raw text is compared in full, whatever order the rows were stored in.
  for (auto Q = DB->Open("SELECT id, CAST(substr(subject, 7) AS INTEGER) FROM messages"); !Q->Eof(); Q->Next())
    EXPECT_EQ(DB->GetRaw((int32_t)Q->AsInt(0)), Sent[Q->AsInt(1) - 1]) << "message " << Q->AsInt(1);
  // The words are taken from a body shared by all, a small message, one of the two largest, and an
  // attachment name.
  ExpectAllIndexed(*DB, {"inside", "word7", "word41", "f.bin"});
}

// A server that refuses the batched FETCH and has lost one message: the others are still fetched
// one by one, newest first; the lost one is passed over for the next run.
TEST_F(SyncRun, RefusedBatchFallsBackToSingleMessagesAgainstAScriptedPeer) {
  auto Msg = [](const std::string& N) { return "Subject: msg " + N + "\r\nMessage-ID: <" + N + "@t>\r\n\r\nbody\r\n"; };
  auto Fetched = [&](const std::string& N) {
    // The number in braces tells the client how many bytes to read, so it is computed from the
    // message itself; a wrong one would make the client misread what follows.
    return "* " + N + " FETCH (UID " + N + " BODY[] {" + std::to_string(Msg(N).size()) + "}\r\n" + Msg(N) + ")\r\n";
  };
  // The script is strictly in step: each Expect takes one client command and the Send after it
  // answers that command. The order is CAPABILITY, login, LIST, SELECT, search, flags, sizes, the
  // refused batch, messages 3, 2 and 1, then LOGOUT. A change in the commands the synchronisation
  // sends has to be followed here.
  TFakeServer Server({Send("* OK ready\r\n"), Expect(), Send("* CAPABILITY IMAP4rev1\r\n$TAG OK done\r\n"), Expect(),
                      Send("$TAG OK [CAPABILITY IMAP4rev1] in\r\n"), Expect(),
                      Send("* LIST () \"/\" INBOX\r\n$TAG OK listed\r\n"), Expect(),
                      Send("* 3 EXISTS\r\n* OK [UIDVALIDITY 7] v\r\n$TAG OK [READ-WRITE] selected\r\n"), Expect(),
                      Send("* SEARCH 1 2 3\r\n$TAG OK searched\r\n"), Expect(),
                      Send("* 1 FETCH (UID 1 FLAGS ())\r\n* 2 FETCH (UID 2 FLAGS ())\r\n"
                           "* 3 FETCH (UID 3 FLAGS (\\Seen))\r\n$TAG OK flags\r\n"),
                      Expect(),
                      Send("* 1 FETCH (UID 1 RFC822.SIZE 40)\r\n* 2 FETCH (UID 2 RFC822.SIZE 40)\r\n"
                           "* 3 FETCH (UID 3 RFC822.SIZE 40)\r\n$TAG OK sizes\r\n"),
                      Expect(), Send("$TAG NO [SERVERBUG] not in one go\r\n"),
                      Expect(), Send(Fetched("3") + "$TAG OK\r\n"),
                      Expect(), Send("$TAG OK nothing for 2\r\n"),
                      Expect(), Send(Fetched("1") + "$TAG OK\r\n"),
                      Expect(), Send("* BYE\r\n$TAG OK bye\r\n")});
  TAccount A;
  A.Name = "Scripted";
  A.InHost = "127.0.0.1";
  // The port is known once the scripted server exists, so the account is filled in by hand after
  // it.
  A.InPort = std::stoi(Server.Port());
  A.InUser = "u";
  A.InPass = "p";
  A.Enabled = true;
  DB->SaveAccount(A);
  auto R = RunSync({A});
  // Neither the refused batch nor the empty answer for message 2 counts as an error of the
  // account.
  EXPECT_TRUE(R.Errors.empty()) << R.Errors[0];
  std::vector<std::string> Subjects;
  for (auto Q = DB->Open("SELECT subject, is_read FROM messages ORDER BY id"); !Q->Eof(); Q->Next())
    Subjects.push_back(Q->AsText(0) + (Q->AsInt(1) ? " (read)" : ""));
  // Ordered by id, the rows show that 3 was stored before 1 and that the gap at 2 did not end the
  // loop. The \Seen flag from the earlier flags answer still reaches message 3 on the fallback
  // path.
  EXPECT_EQ(Subjects, (std::vector<std::string>{"msg 3 (read)", "msg 1"}));
  EXPECT_TRUE(Server.ReceivedContains("UID FETCH 1:3 (INTERNALDATE BODY.PEEK[])"));
  // Message 2 leaves no trace in the store, so the request itself is checked to tell "asked for
  // and absent" from "never asked for".
  EXPECT_TRUE(Server.ReceivedContains("UID FETCH 2 (INTERNALDATE BODY.PEEK[])"));
  EXPECT_TRUE(Server.ReceivedContains("LOGOUT"));
}
