// ServerOps_test.cpp — TImapOpThread, TUploadThread, TCrossMoveThread and the folder calls
// against the fixture's Dovecot, checked by what Dovecot holds afterwards.
#include <sstream>

#include "FakeServer.h"
#include "TransportSupport.h"
#include "uMime.h"

namespace {

// One entry per line, without line ends; tests that need raw source add CR LF themselves. The
// subject returns in the Message-ID and the body, so different subjects give different messages.
std::vector<std::string> Msg(const std::string& Subject) {
  return {"From: a@tovan.test", "Subject: " + Subject, "Message-ID: <" + Subject + "@tovan.test>", "", "Body " + Subject};
}

}  // namespace

// Operations run through the client's own threads, while Fill and Snapshot each use a separate
// login. What is compared is therefore the server's state and not the operating thread's view of
// it.
class ServerOpsTest : public TransportTest {
protected:
  // Runs one operation; the status lines it reported.
  std::vector<std::string> RunOp(const TAccount& A, const std::string& Folder, const std::string& UIDs, TImapOp Op,
                                 const std::string& Target = "", const std::vector<std::string>* Data = nullptr) {
    // An empty list means that nothing was reported; a failed operation shows up as a status line.
    std::vector<std::string> Statuses;
    TImapOpThread T(A, Folder, UIDs, Op, Target, Data, 20);
    T.OnStatus = [&](const std::string& Text, int32_t Progress) {
      EXPECT_EQ(Progress, -1);
      Statuses.push_back(Text);
    };
    // The callback writes to the local Statuses, so the thread has to be finished before this
    // function returns.
    RunToEnd(T);
    return Statuses;
  }

  // "uid=flags;..." of a folder as another session sees it: flags sorted, without \Recent.
  std::string Snapshot(const std::string& User, const std::string& Folder = "INBOX") {
    auto C = Login(User);
    // A text of its own, since an existing but empty folder gives "".
    if (!C->SelectFolder(Folder)) return "(no folder)";
    std::vector<std::string> L;
    EXPECT_TRUE(C->UIDFetchFlags(L));
    C->Logout();
    std::string Out;
    for (const std::string& E : L) {
      const size_t Eq = E.find('=');
      std::vector<std::string> Flags;
      std::istringstream Words(E.substr(Eq + 1));
      // \Recent depends on which session saw the message first, so it would make the result
      // unpredictable.
      for (std::string W; Words >> W;)
        if (W != "\\Recent") Flags.push_back(W);
      // The order of flags in a reply is not fixed. Sorted by byte value, "\Seen $Werk \Flagged"
      // becomes "$Werk \Flagged \Seen".
      std::sort(Flags.begin(), Flags.end());
      std::string Joined;
      for (const auto& F : Flags) Joined += (Joined.empty() ? "" : " ") + F;
      Out += (Out.empty() ? "" : ";") + E.substr(0, Eq + 1) + Joined;
    }
    return Out;
  }

  // From only numbers the subjects; the server hands out the UIDs. A failed ASSERT leaves this
  // helper, not the calling test.
  void Fill(const std::string& User, const std::string& Folder, int N, int From = 1) {
    auto C = Login(User);
    for (int I = From; I < From + N; ++I) ASSERT_TRUE(C->AppendEx(Folder, "", "", Msg(User + "-" + std::to_string(I))));
    C->Logout();
  }
};

TEST_F(ServerOpsTest, EveryOperationIsVisibleOnTheServer) {
  const TAccount A = Account("op1");
  Fill("op1", "INBOX", 4);
  const std::vector<std::string> Draft = Msg("draft");
  // Steps build on each other: Inbox is the whole folder after this step and all earlier ones, so
  // their order matters. After opDelete, message 4 must be gone and not just marked.
  struct {
    TImapOp Op;
    const char* UIDs;
    const char* Target;
    const char* Inbox;
  } Steps[] = {
      {opSetSeen, "1,2", "", "1=\\Seen;2=\\Seen;3=;4="},
      {opClearSeen, "2", "", "1=\\Seen;2=;3=;4="},
      {opSetFlag, "2,3", "", "1=\\Seen;2=\\Flagged;3=\\Flagged;4="},
      {opClearFlag, "3", "", "1=\\Seen;2=\\Flagged;3=;4="},
      {opSetAnswered, "4", "", "1=\\Seen;2=\\Flagged;3=;4=\\Answered"},
      {opDelete, "4", "", "1=\\Seen;2=\\Flagged;3="},
      {opMove, "1,3", "Trash", "2=\\Flagged"},
      {opAppend, "", "Drafts", "2=\\Flagged"},
  };
  for (const auto& S : Steps) {
    // Only opAppend gets message data; the other operations work on the UIDs.
    EXPECT_EQ(RunOp(A, "INBOX", S.UIDs, S.Op, S.Target, S.Op == opAppend ? &Draft : nullptr),
              std::vector<std::string>{})
        << S.Op;
    EXPECT_EQ(Snapshot("op1"), S.Inbox) << S.Op;
  }
  // Moved messages get new UIDs in the target: 1 and 3 become 1 and 2, and the first keeps its
  // \Seen.
  EXPECT_EQ(Snapshot("op1", "Trash"), "1=\\Seen;2=");
  EXPECT_EQ(Snapshot("op1", "Drafts"), "1=");
}

TEST_F(ServerOpsTest, MoveToAMissingFolderReportsItAndLeavesTheSource) {
  const TAccount A = Account("op2");
  Fill("op2", "INBOX", 2);
  // The copy has to succeed before anything is removed from the source; otherwise both messages
  // would be lost.
  const auto MoveStatus = RunOp(A, "INBOX", "1,2", opMove, "Nergens");
  ASSERT_EQ(MoveStatus.size(), 1u);
  EXPECT_EQ(MoveStatus[0].rfind("Serveractie mislukt: Kopi\xc3\xabren naar Nergens mislukt: ", 0), 0u) << MoveStatus[0];
  // TRYCREATE is the IMAP response code for a target folder that does not exist.
  EXPECT_NE(MoveStatus[0].find("TRYCREATE"), std::string::npos) << "the server's reason: " << MoveStatus[0];
  EXPECT_EQ(Snapshot("op2"), "1=;2=");
  const std::vector<std::string> Data = Msg("x");
  // An append has no source, so the folder and the UID list stay empty.
  const auto Statuses = RunOp(A, "", "", opAppend, "Nergens", &Data);
  ASSERT_EQ(Statuses.size(), 1u);
  EXPECT_EQ(Statuses[0].rfind("Serveractie mislukt: ", 0), 0u);
  EXPECT_NE(Statuses[0].find("TRYCREATE"), std::string::npos) << Statuses[0];
}

TEST_F(ServerOpsTest, AnotherClientsDeletedMessageSurvivesOurDeleteAndMove) {
  const TAccount A = Account("op3");
  Fill("op3", "INBOX", 3);
  {
    auto Other = Login("op3");
    ASSERT_TRUE(Other->SelectFolder("INBOX"));
    // Marks message 1 without expunging it. A plain EXPUNGE by any session would now remove it
    // together with that session's own messages.
    ASSERT_TRUE(Other->UIDStore("1", "+FLAGS.SILENT (\\Deleted)"));
    Other->Logout();
  }
  EXPECT_TRUE(RunOp(A, "INBOX", "2", opDelete).empty());
  // Only message 2 is gone; the foreign mark on 1 is still there.
  EXPECT_EQ(Snapshot("op3"), "1=\\Deleted;3=");
  EXPECT_TRUE(RunOp(A, "INBOX", "3", opMove, "Trash").empty());
  EXPECT_EQ(Snapshot("op3"), "1=\\Deleted");
}

TEST_F(ServerOpsTest, UidSetsOtherThanDigitsAndCommasAreRefused) {
  TAccount A = Account("op4");
  Fill("op4", "INBOX", 2);
  // The list goes into an IMAP command as text: "1:*" would name the whole folder and "1,2
  // (FLAGS)" would add words to the command. UIDs start at 1, so "0" is refused too.
  for (const char* Bad : {"1:*", "1 2", "1,,2", "2)", "0", "1,2 (FLAGS)"})
    EXPECT_EQ(RunOp(A, "INBOX", Bad, opDelete), std::vector<std::string>{"Serveractie mislukt: Ongeldige UID-lijst"})
        << Bad;
  EXPECT_EQ(Snapshot("op4"), "1=;2=");

  TAccount Pop = A;
  Pop.InProto = ipPOP3;
  EXPECT_TRUE(RunOp(Pop, "INBOX", "1", opDelete).empty()) << "nothing happens for a POP3 account";
  A.InPass = "wrong";
  const auto Statuses = RunOp(A, "INBOX", "1", opDelete);
  ASSERT_EQ(Statuses.size(), 1u);
  EXPECT_EQ(Statuses[0].rfind("Serveractie mislukt: IMAP-aanmelding bij localhost mislukt: ", 0), 0u) << Statuses[0];
  // Neither the POP3 account nor the failed login may have touched the folder.
  EXPECT_EQ(Snapshot("op4"), "1=;2=");
}

// Scripts a server that announces IMAP4rev1 alone, so a move has to fall back to copy, mark and
// plain EXPUNGE.
TEST(ServerOpsPeers, PlainExpungeOnlyWhereTheServerOffersNeitherUidExpungeNorMove) {
  TFakeServer Server({Send("* OK ready\r\n"), Expect(), Send("* CAPABILITY IMAP4rev1\r\n$TAG OK done\r\n"), Expect(),
                      Send("$TAG OK [CAPABILITY IMAP4rev1] in\r\n"), Expect(),
                      Send("* 2 EXISTS\r\n$TAG OK [READ-WRITE] selected\r\n"), Expect(), Send("$TAG OK copied\r\n"),
                      Expect(), Send("$TAG OK stored\r\n"), Expect(), Send("$TAG OK expunged\r\n"), Expect(),
                      Send("* BYE\r\n$TAG OK bye\r\n")});
  TAccount A;
  A.InHost = "127.0.0.1";
  A.InPort = std::stoi(Server.Port());
  A.InUser = "u";
  A.InPass = "p";
  TImapOpThread T(A, "INBOX", "5,7", opMove, "Archief", nullptr, 5);
  // T is a local object and is still read after it has finished.
  T.FreeOnTerminate = false;
  ASSERT_TRUE(T.Start());
  T.WaitFor();
  Server.Join();
  EXPECT_EQ(T.Error(), "");
  // Following the script, the entries are CAPABILITY, LOGIN, SELECT, COPY, STORE, EXPUNGE and
  // LOGOUT, so the move itself sits at 3 to 5.
  const auto R = Server.Received();
  ASSERT_GE(R.size(), 7u);
  EXPECT_NE(R[3].find(" UID COPY 5,7 \"Archief\""), std::string::npos) << R[3];
  EXPECT_NE(R[4].find(" UID STORE 5,7 +FLAGS.SILENT (\\Deleted)"), std::string::npos) << R[4];
  // Compared from the first space, to skip the command tag. The exact match also rules out a UID
  // form.
  EXPECT_EQ(R[5].substr(R[5].find(' ')), " EXPUNGE\r\n");
}

TEST_F(ServerOpsTest, UploadReportsEveryFifthMessageAndRetriesARefusedDate) {
  const TAccount A = Account("up1");
  const int32_t Folder = DB->EnsureFolder(A.ID, "#local", "Lokaal", fkNormal, "/");
  std::vector<int32_t> Ids;
  for (int I = 1; I <= 12; ++I) {
    TMsgFull M;
    M.Summary.AccountID = A.ID;
    M.Summary.FolderID = Folder;
    M.Summary.UID = "L" + std::to_string(I);
    M.Summary.Subject = "up " + std::to_string(I);
    M.Summary.FromAddr = "a@tovan.test";
    M.Summary.Date = EncodeDateTime({2024, 3, 5, 9, 7, I});
    // Even numbers are read and only 3 is flagged, which makes the flags show which message landed
    // where.
    M.Summary.IsRead = I % 2 == 0;
    M.Summary.IsFlagged = I == 3;
    M.BodyText = "tekst " + std::to_string(I);
    // IMAP dates have a four-digit year, so 10000 does not fit. The message must still arrive,
    // with its flags.
    if (I == 4) M.Summary.Date = EncodeDateTime({10000, 1, 1, 0, 0, 0});  // a date the server refuses
    std::string Raw;
    if (I != 5) {  // message 5 has no raw source: it is rebuilt from its fields
      for (const auto& L : Msg("up " + std::to_string(I))) Raw += L + "\r\n";
    }
    Ids.push_back(DB->InsertMessage(M, Raw));
  }
  // Messages 1 to 7 go to the first folder and 8 to 12 to the second.
  TUploadThread T(A, {{"Upload/Een", {Ids.begin(), Ids.begin() + 7}}, {"Upload/Twee", {Ids.begin() + 7, Ids.end()}}});
  std::vector<std::pair<std::string, int32_t>> Statuses;
  bool Done = false;
  T.OnStatus = [&](const std::string& Text, int32_t P) { Statuses.emplace_back(Text, P); };
  T.OnDone = [&](void*) { Done = true; };
  RunToEnd(T);
  EXPECT_TRUE(Done);
  EXPECT_EQ(T.Total(), 12);
  EXPECT_EQ(T.Done(), 12);
  EXPECT_EQ(T.Failed(), 0) << T.Error();
  // The count runs on across folders and the percentage is cut off: 500/12 gives 41 and 1000/12
  // gives 83. The last message is reported although 12 is not a multiple of five.
  const std::vector<std::pair<std::string, int32_t>> Want = {{"Uploaden naar de server: 5 van 12", 41},
                                                             {"Uploaden naar de server: 10 van 12", 83},
                                                             {"Uploaden naar de server: 12 van 12", 100}};
  EXPECT_EQ(Statuses, Want);
  EXPECT_EQ(Snapshot("up1", "Upload/Een"), "1=;2=\\Seen;3=\\Flagged;4=\\Seen;5=;6=\\Seen;7=");
  // UIDs start again at 1 in each folder: UID 1 is message 8, so the read ones 8, 10 and 12 are 1,
  // 3 and 5.
  EXPECT_EQ(Snapshot("up1", "Upload/Twee"), "1=\\Seen;2=;3=\\Seen;4=;5=\\Seen");
  auto C = Login("up1");
  ASSERT_TRUE(C->SelectFolder("Upload/Een"));
  // UID 1 shows that the message date was kept, UID 5 that the rebuilt message has its subject.
  // PEEK leaves \Seen unset.
  ASSERT_EQ(C->Command("UID FETCH 1,5 (INTERNALDATE BODY.PEEK[HEADER.FIELDS (SUBJECT)])"), "OK");
  std::string All;
  for (const auto& L : C->FullResult) All += L + "\n";
  EXPECT_NE(All.find("INTERNALDATE \"" + ImapDate(EncodeDateTime({2024, 3, 5, 9, 7, 1})) + "\""), std::string::npos)
      << All;
  EXPECT_NE(All.find("Subject: up 5"), std::string::npos) << All;
  // LSUB answers subscribed folders only, so both new folders must have been subscribed as well as
  // created.
  ASSERT_EQ(C->Command("LSUB \"\" \"Upload/*\""), "OK");
  int Subscribed = 0;
  for (const auto& L : C->FullResult) Subscribed += L.rfind("* LSUB", 0) == 0;
  EXPECT_EQ(Subscribed, 2);
  C->Logout();

  TAccount Wrong = A;
  Wrong.InPass = "wrong";
  TUploadThread Failing(Wrong, {{"Upload/Een", {Ids[0], Ids[1]}}, {"Upload/Twee", {Ids[2]}}});
  RunToEnd(Failing);
  // A failed login counts every message of both folders: two and one.
  EXPECT_EQ(Failing.Failed(), 3);
  EXPECT_EQ(Failing.Error().rfind("IMAP-aanmelding bij localhost mislukt: ", 0), 0u) << Failing.Error();
}

TEST_F(ServerOpsTest, CrossAccountMoveAppendsThenDeletesAndDeletesNothingWhenTheTargetFails) {
  const TAccount Src = Account("mv1"), Tgt = Account("mv2");
  Fill("mv1", "INBOX", 3);
  // Builds one move. Uid picks both the source message and the text to append, which match because
  // Fill's subject number equals the UID here.
  auto Item = [&](const TAccount& To, int Uid) {
    TCrossMoveItem It;
    It.SrcAcc = Src;
    It.SrcFolder = "INBOX";
    It.SrcUid = std::to_string(Uid);
    It.DoDelete = true;
    It.TgtAcc = To;
    It.TgtFolder = "INBOX";
    It.DoAppend = true;
    for (const auto& L : Msg("mv1-" + std::to_string(Uid))) It.Raw += L + "\r\n";
    // \Recent cannot be set by a client, and the line break and parentheses would break the APPEND
    // command. The snapshot of mv2 shows that only \Seen, $Werk and \Flagged get through.
    It.Flags = Uid == 1 ? "\\Seen \\Recent $Werk \\Flagged X\r\nY (Z)" : "";
    It.Date = EncodeDateTime({Uid == 2 ? 10000 : 2023, 6, 1, 12, 0, 0});  // the second one's date is refused
    return It;
  };
  TCrossMoveThread Move({Item(Tgt, 1), Item(Tgt, 2), Item(Tgt, 3)});
  std::vector<std::string> Statuses;
  Move.OnStatus = [&](const std::string& Text, int32_t) { Statuses.push_back(Text); };
  RunToEnd(Move);
  EXPECT_EQ(Move.Done(), 3);
  EXPECT_EQ(Move.Failed(), 0) << Move.Error();
  // Unlike the upload, each message gets its own status line.
  EXPECT_EQ(Statuses, (std::vector<std::string>{"Verplaatsen naar ander account: 1 van 3",
                                                "Verplaatsen naar ander account: 2 van 3",
                                                "Verplaatsen naar ander account: 3 van 3"}));
  EXPECT_EQ(Snapshot("mv1"), "");
  // The second message arrived in spite of its refused date.
  EXPECT_EQ(Snapshot("mv2"), "1=$Werk \\Flagged \\Seen;2=;3=");

  // Numbers from 4 because UIDs are not reused: the three new messages get 4 to 6, matching their
  // subjects.
  Fill("mv1", "INBOX", 3, 4);
  TAccount Locked = Tgt;
  Locked.ID = Tgt.ID + 100;
  Locked.InPass = "wrong";
  TCrossMoveThread Failing({Item(Locked, 4), Item(Locked, 5), Item(Locked, 6)});
  RunToEnd(Failing);
  EXPECT_EQ(Failing.Failed(), 3);
  EXPECT_EQ(Failing.Done(), 0);
  EXPECT_EQ(Failing.Error().rfind("IMAP-aanmelding bij localhost mislukt: ", 0), 0u) << Failing.Error();
  // Nothing was appended, so nothing may be deleted from the source.
  EXPECT_EQ(Snapshot("mv1"), "4=;5=;6=");
}

TEST_F(ServerOpsTest, FolderCallsCreateRenameAndDeleteOnTheServer) {
  TAccount A = Account("fld1");
  std::string Msg;
  // The names under "Projecten" that LIST or LSUB answer, in the server's order.
  auto Listed = [&](const char* Verb) {
    auto C = Login("fld1");
    // The pattern matches Projecten itself and everything below it.
    EXPECT_EQ(C->Command(std::string(Verb) + " \"\" \"Projecten*\""), "OK");
    std::string Names;
    for (const auto& L : C->FullResult) {
      // Skips lines that are not answers to this verb, such as the completion line.
      if (L.rfind("* " + std::string(Verb), 0) != 0) continue;
      // The name follows the separator, written as "/" in quotes and a space: four characters.
      std::string Name = L.substr(L.find("\"/\" ") + 4);
      if (Name[0] == '"') {
        std::string Plain;
        for (size_t I = 1; I + 1 < Name.size(); ++I) Plain += Name[I] == '\\' ? Name[++I] : Name[I];
        Name = Plain;
      }
      Names += "[" + Name + "]";
    }
    C->Logout();
    return Names;
  };
  // Quotes and a backslash have to be escaped in every command that names this folder.
  const std::string Odd = "Projecten/Say \"hi\" \\ daar";
  EXPECT_TRUE(IMAPCreateFolder(A, "Projecten", Msg)) << Msg;
  EXPECT_EQ(Msg, "");
  EXPECT_TRUE(IMAPCreateFolder(A, Odd, Msg)) << Msg;
  EXPECT_FALSE(IMAPCreateFolder(A, "Projecten", Msg));
  EXPECT_NE(Msg.find("NO [ALREADYEXISTS]"), std::string::npos) << Msg;
  // Creating a folder also subscribes to it; a repeated, failed create leaves the list as it was.
  EXPECT_EQ(Listed("LSUB"), "[Projecten][" + Odd + "]");

  EXPECT_TRUE(IMAPRenameFolder(A, Odd, "Projecten/Oud", Msg)) << Msg;
  EXPECT_EQ(Listed("LIST"), "[Projecten][Projecten/Oud]");
  // IMAP's RENAME does not carry the subscription along, so the old name has to be unsubscribed
  // and the new one subscribed separately.
  EXPECT_EQ(Listed("LSUB"), "[Projecten][Projecten/Oud]");
  {  // a folder that was never subscribed: its unsubscribe may fail, the rename stands
    auto C = Login("fld1");
    ASSERT_EQ(C->Command("CREATE \"Projecten/Los\""), "OK");
    C->Logout();
  }
  EXPECT_TRUE(IMAPRenameFolder(A, "Projecten/Los", "Projecten/Vast", Msg)) << Msg;
  EXPECT_FALSE(IMAPRenameFolder(A, "Projecten/Nergens", "Projecten/Iets", Msg));
  EXPECT_NE(Msg.find("NO"), std::string::npos) << Msg;

  EXPECT_TRUE(IMAPDeleteFolder(A, "Projecten/Oud", Msg)) << Msg;
  EXPECT_TRUE(IMAPDeleteFolder(A, "Projecten/Vast", Msg)) << Msg;
  EXPECT_EQ(Listed("LIST"), "[Projecten]");
  // DELETE leaves subscriptions in place as well; without an unsubscribe the deleted names would
  // still be listed here.
  EXPECT_EQ(Listed("LSUB"), "[Projecten]");
  EXPECT_FALSE(IMAPDeleteFolder(A, "Projecten/Oud", Msg));
  EXPECT_NE(Msg.find("NO"), std::string::npos) << Msg;

  A.InPass = "wrong";
  EXPECT_FALSE(IMAPCreateFolder(A, "Projecten/X", Msg));
  EXPECT_EQ(Msg.rfind("IMAP-aanmelding bij localhost mislukt: ", 0), 0u) << Msg;
}
