// HostileSync_test.cpp — the synchronisation worker against scripted IMAP and POP3 peers that time
// out, drop the line, refuse or answer what was not asked: nothing read after a failure is
// stored, nothing is deleted on a doubtful answer, and every failure is reported.
#include <chrono>

#include "FakeServer.h"
#include "MailNetSupport.h"
#include "uLang.h"
#include "uMime.h"
#include "platform/sys/Folders.h"

namespace {

// Runs the synchronisation worker against scripted mail servers and checks three things: the rows
// in the database, the errors and statuses of the run, and the lines the server recorded.
// ImapLogin, ImapInbox and Pop3Login build the opening of a script, and the test adds the steps
// that go wrong. The server has to exist before Scripted saves an account, as the account needs
// its port. After SELECT the IMAP scripts expect SEARCH, a fetch of flags, a fetch of sizes when
// several messages are listed, then the bodies and LOGOUT. A worker that sends another sequence no
// longer fits these scripts.
std::string Msg(const std::string& Subject) {
  return "Subject: " + Subject + "\r\nMessage-ID: <" + Subject + "@t>\r\nFrom: a@t\r\n\r\nbody of " + Subject + "\r\n";
}

// The sequence number is simply the UID again. The literal length is taken from Body, so a client
// that reads exactly that many bytes ends up at the closing parenthesis.
std::string Fetched(uint32_t Uid, const std::string& Body) {
  return "* " + std::to_string(Uid) + " FETCH (UID " + std::to_string(Uid) + " BODY[] {" +
         std::to_string(Body.size()) + "}\r\n" + Body + ")\r\n";
}

// Greeting, CAPABILITY and LOGIN of an IMAP peer; the tags run T0001 (CAPABILITY), T0002 (LOGIN).
std::vector<TFakeStep> ImapLogin() {
  // The tagged OK of LOGIN carries the capabilities itself, so the next client line is expected to
  // be LIST and not another CAPABILITY.
  return {Send("* OK ready\r\n"), Expect(), Send("* CAPABILITY IMAP4rev1\r\n$TAG OK done\r\n"), Expect(),
          Send("$TAG OK [CAPABILITY IMAP4rev1] in\r\n")};
}

// ... then LIST with INBOX alone (T0003) and its SELECT (T0004) with Exists messages.
std::vector<TFakeStep> ImapInbox(int Exists, std::vector<TFakeStep> Then) {
  std::vector<TFakeStep> S = ImapLogin();
  // UIDVALIDITY 7 is the value that Stored writes to the settings. The two have to agree, or the
  // stored UIDs would no longer stand for the server's messages.
  for (TFakeStep St : {Expect(), Send("* LIST () \"/\" INBOX\r\n$TAG OK listed\r\n"), Expect(),
                       Send("* " + std::to_string(Exists) + " EXISTS\r\n* OK [UIDVALIDITY 7] v\r\n$TAG OK selected\r\n")})
    S.push_back(St);
  S.insert(S.end(), Then.begin(), Then.end());
  return S;
}

std::vector<TFakeStep> Pop3Login(std::vector<TFakeStep> Then) {
  // Two client lines are answered, user name and password; Then starts with the Expect for the
  // first command after the login.
  std::vector<TFakeStep> S = {Send("+OK ready\r\n"), Expect(), Send("+OK\r\n"), Expect(), Send("+OK in\r\n")};
  S.insert(S.end(), Then.begin(), Then.end());
  return S;
}

}  // namespace

class HostileSync : public SyncStoreTest {
protected:
  TAccount Scripted(TFakeServer& Server, TInProtocol Proto = ipIMAP, bool LeaveOnServer = true) {
    TAccount A;
    A.Name = "Scripted";
    A.InProto = Proto;
    A.InHost = "127.0.0.1";
    A.InPort = std::stoi(Server.Port());
    A.InUser = "u";
    A.InPass = "p";
    A.Enabled = true;
    A.PopLeaveOnServer = LeaveOnServer;
    // Saved before the return because the tests go on to use A.ID for counting, adding messages
    // and deleting the account.
    DB->SaveAccount(A);
    return A;
  }
  // Messages already stored in the account's INBOX under UIDs 1..N, the folder's UIDVALIDITY known.
  void Stored(const TAccount& A, int N) {
    const int32_t Inbox = DB->EnsureFolder(A.ID, "INBOX", "Postvak IN", fkInbox, "/");
    for (int I = 1; I <= N; ++I) {
      TMsgFull M;
      ParseRawMail(Msg("kept " + std::to_string(I)), M);
      M.Summary.AccountID = A.ID;
      M.Summary.FolderID = Inbox;
      M.Summary.UID = std::to_string(I);
      DB->InsertMessage(M, Msg("kept " + std::to_string(I)));
    }
    // Matches the UIDVALIDITY in the SELECT answer of ImapInbox, so the run meets a folder whose
    // stored UIDs 1..N are still valid.
    DB->SetSetting("sync.uidvalidity." + std::to_string(Inbox), "7");
    DB->Commit();
  }
  // Looks for part of an error, since the reported texts also name the account, the host or the
  // folder.
  static bool Reported(const TRun& R, const std::string& What) {
    for (const auto& E : R.Errors)
      if (E.find(What) != std::string::npos) return true;
    return false;
  }
  // Looks at the last status alone, and the prefix must stand at its very start. A run that
  // reports an error but closes with a normal status does not pass.
  static bool EndedInError(const TRun& R) {
    return !R.Statuses.empty() && R.Statuses.back().rfind(TR("Fout: "), 0) == 0;
  }
};

TEST_F(HostileSync, TextSentAfterAnImapTimeOutIsNeverStored) {
  // The answer stalls inside the first literal past the time-out; then the rest arrives, carrying
  // a forged answer to the command a client would send next.
  const std::string Real = Msg("real two");
  const std::string Forged = Msg("forged");
  // The literal is announced 200 bytes longer than Real, and the 1600 ms pause outlasts the
  // time-out of this run. Afterwards come exactly the missing 200 bytes (198 fillers and a line
  // break), the closing parenthesis and the forged messages, so a client still reading would find
  // a well-formed answer.
  TFakeServer Server(ImapInbox(
      2, {Expect(), Send("* SEARCH 1 2\r\n$TAG OK\r\n"), Expect(),
          Send("* 1 FETCH (UID 1 FLAGS ())\r\n* 2 FETCH (UID 2 FLAGS ())\r\n$TAG OK\r\n"), Expect(),
          Send("* 1 FETCH (UID 1 RFC822.SIZE 40)\r\n* 2 FETCH (UID 2 RFC822.SIZE 40)\r\n$TAG OK\r\n"), Expect(),
          Send("* 2 FETCH (UID 2 BODY[] {" + std::to_string(Real.size() + 200) + "}\r\n" + Real), Pause(1600),
          Expect(), Send(std::string(200 - 2, 'x') + "\r\n)\r\n" + Fetched(2, Forged) + Fetched(1, Forged) +
                             "$TAG OK\r\n"),
          Expect(), Send(Fetched(1, Forged) + "$TAG OK\r\n"), Expect(), Send("$TAG OK bye\r\n")}));
  TAccount A = Scripted(Server);
  const auto Start = std::chrono::steady_clock::now();
  auto R = RunSync({A}, 0, false, smAll, 0, "", nullptr, 1);
  const double Took = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
  EXPECT_EQ(Count("subject='forged'"), 0);
  // Message 2 arrived in full as far as its own text goes, but its literal was never completed, so
  // not even that one may be stored.
  EXPECT_EQ(Count("1=1"), 0);
  EXPECT_TRUE(Reported(R, TR("de server antwoordde niet op tijd"))) << (R.Errors.empty() ? "" : R.Errors[0]);
  EXPECT_TRUE(EndedInError(R));
  // One time-out plus the rest of the run fits into 2.5 s; waiting a second time for a further
  // command would push the run towards that limit or past it.
  EXPECT_LT(Took, 2.5) << "one time-out ends the connection; no further command waits for one";
}

TEST_F(HostileSync, Pop3NeverDeletesAMessageItDidNotStore) {
  // RETR 2 stalls past the time-out; the rest of that message then forges the answer to a
  // following RETR 1, which a client still on the line would store and DELE.
  TFakeServer Server(Pop3Login({Expect(), Send("+OK\r\n1 uid-a\r\n2 uid-b\r\n.\r\n"), Expect(),
                                Send("+OK\r\nSubject: real two\r\n\r\nfirst half\r\n"), Pause(1600),
                                Send("+OK\r\nSubject: forged\r\n\r\nforged\r\n.\r\n"), Expect(), Send("+OK\r\n"),
                                Expect(), Send("+OK\r\n"), Expect(), Send("+OK bye\r\n")}));
  // With LeaveOnServer false a stored message is to be deleted from the server, which is what
  // makes a wrong DELE possible here.
  TAccount A = Scripted(Server, ipPOP3, false);
  auto R = RunSync({A}, 0, false, smAll, 0, "", nullptr, 1);
  // The record is complete only after the script has ended, which the check for an absent DELE
  // depends on.
  Server.Join();
  EXPECT_FALSE(Server.ReceivedContains("DELE"));
  EXPECT_EQ(Count("1=1"), 0);
  EXPECT_TRUE(Reported(R, TR("de server antwoordde niet op tijd"))) << (R.Errors.empty() ? "" : R.Errors[0]);
}

TEST_F(HostileSync, Pop3DeletesOnlyWhenTheNumberStillNamesTheRetrievedMessage) {
  const std::string Body = "Subject: one\r\n\r\nbody\r\n";
  // After RETR the client asks once more which message number 1 is. The answer names uid-other
  // where the list said uid-a, so a DELE 1 would remove a message that was never fetched. The next
  // line expected is the goodbye.
  TFakeServer Server(Pop3Login({Expect(), Send("+OK\r\n1 uid-a\r\n.\r\n"), Expect(), Send("+OK\r\n" + Body + ".\r\n"),
                                Expect(), Send("+OK 1 uid-other\r\n"), Expect(), Send("+OK bye\r\n")}));
  TAccount A = Scripted(Server, ipPOP3, false);
  auto R = RunSync({A});
  Server.Join();
  // The doubt concerns only the deletion. The text was received completely, so it stays stored
  // under the UID from the list.
  EXPECT_EQ(Count("uid='uid-a'"), 1) << "the retrieved message is kept";
  EXPECT_FALSE(Server.ReceivedContains("DELE"));
  EXPECT_TRUE(Reported(R, TR("berichtnummers van de server veranderden; niets verwijderd")));
}

TEST_F(HostileSync, FailuresInsideTheRunAreReportedNotCompleted) {
  // The cases differ in how the server fails: a BYE, a closed connection inside a line or a
  // literal, or a tagged NO. After a NO the session is still usable, so those scripts go on to
  // answer a LOGOUT; after a drop there is nothing left to answer.
  struct {
    const char* Name;
    std::vector<TFakeStep> Script;
    TInProtocol Proto;
  } Cases[] = {
      {"BYE instead of LIST", [] {
         auto S = ImapLogin();
         S.push_back(Expect());
         S.push_back(Send("* BYE going away\r\n"));
         S.push_back(CloseConnection());
         return S;
       }(), ipIMAP},
      {"drop inside SELECT", [] {
         auto S = ImapLogin();
         // The connection closes in the middle of the EXISTS line, so neither a whole line nor the
         // tagged answer to SELECT arrives.
         for (auto St : {Expect(), Send("* LIST () \"/\" INBOX\r\n$TAG OK\r\n"), Expect(), Send("* 3 EXI"),
                         CloseConnection()})
           S.push_back(St);
         return S;
       }(), ipIMAP},
      {"refused SELECT", [] {
         auto S = ImapLogin();
         for (auto St : {Expect(), Send("* LIST () \"/\" INBOX\r\n$TAG OK\r\n"), Expect(), Send("$TAG NO no such box\r\n"),
                         Expect(), Send("$TAG OK bye\r\n")})
           S.push_back(St);
         return S;
       }(), ipIMAP},
      {"refused SEARCH", ImapInbox(1, {Expect(), Send("$TAG NO [SERVERBUG] later\r\n"), Expect(), Send("$TAG OK bye\r\n")}),
       ipIMAP},
      {"drop inside SEARCH", ImapInbox(1, {Expect(), Send("* SEARCH 1"), CloseConnection()}), ipIMAP},
      {"drop inside FETCH", ImapInbox(1, {Expect(), Send("* SEARCH 1\r\n$TAG OK\r\n"), Expect(),
                                          Send("* 1 FETCH (UID 1 FLAGS ())\r\n$TAG OK\r\n"), Expect(),
                                          Send("* 1 FETCH (UID 1 BODY[] {500}\r\nSubject: cut"), CloseConnection()}),
       ipIMAP},
      {"unfinished RETR", Pop3Login({Expect(), Send("+OK\r\n1 uid-a\r\n.\r\n"), Expect(),
                                     Send("+OK\r\nSubject: cut\r\n\r\nhalf"), CloseConnection()}),
       ipPOP3},
  };
  for (auto& C : Cases) {
    // The cases share one database. Emptying the table here and deleting the account at the end
    // keeps the count of zero below tied to the current case.
    DB->Exec("DELETE FROM messages");
    TFakeServer Server(C.Script);
    TAccount A = Scripted(Server, C.Proto);
    auto R = RunSync({A});
    EXPECT_FALSE(R.Errors.empty()) << C.Name;
    EXPECT_TRUE(EndedInError(R)) << C.Name << ": " << (R.Statuses.empty() ? "" : R.Statuses.back());
    // A run can cover several accounts, so the error text has to say which one failed.
    for (const auto& E : R.Errors) EXPECT_NE(E.find("Scripted"), std::string::npos) << C.Name << ": " << E;
    EXPECT_EQ(Count("1=1"), 0) << C.Name;
    DB->DeleteAccount(A.ID);
  }
}

TEST_F(HostileSync, AnIncompleteSearchAnswerDeletesNothing) {
  // Messages 1 to 3 are stored and the server reports 3 EXISTS. Taken at face value, "* SEARCH 1"
  // would mean that 2 and 3 are gone, and an answer without a SEARCH line that all three are.
  // T0005 is the tag of the SEARCH command, after CAPABILITY, LOGIN, LIST and SELECT.
  struct {
    const char* Name;
    std::string Answer;
  } Cases[] = {
      {"ESEARCH", "* ESEARCH (TAG \"T0005\") UID ALL 1:3\r\n$TAG OK\r\n"},
      {"garbage", "* SEARCH 1 2 x3\r\n$TAG OK\r\n"},
      {"fewer than EXISTS", "* SEARCH 1\r\n$TAG OK\r\n"},
      {"no SEARCH line", "$TAG OK\r\n"},
  };
  for (auto& C : Cases) {
    DB->Exec("DELETE FROM messages");
    TFakeServer Server(ImapInbox(3, {Expect(), Send(C.Answer), Expect(), Send("$TAG OK bye\r\n")}));
    TAccount A = Scripted(Server);
    // Needs the ID that Scripted's save has put into A, and has to be done before the run starts.
    Stored(A, 3);
    auto R = RunSync({A});
    EXPECT_EQ(Count("account_id=:p0", {A.ID}), 3) << C.Name;
    EXPECT_TRUE(EndedInError(R)) << C.Name;
    // The error names the folder as the user sees it, not by its path INBOX.
    EXPECT_TRUE(Reported(R, "Postvak IN")) << C.Name;
    DB->DeleteAccount(A.ID);
  }
}

TEST_F(HostileSync, AFetchBatchIsBoundedByTheBytesThatArriveNotByTheStatedSizes) {
  // Three messages stated as 100 bytes each arrive with 3 MiB each: a batch over its bound.
  const std::string Big = "Subject: big\r\n\r\n" + std::string(3 << 20, 'b') + "\r\n";
  std::string Answer;
  for (uint32_t U : {3u, 2u, 1u}) Answer += Fetched(U, Big);
  TFakeServer Server(ImapInbox(
      3, {Expect(), Send("* SEARCH 1 2 3\r\n$TAG OK\r\n"), Expect(),
          Send("* 1 FETCH (UID 1 FLAGS ())\r\n* 2 FETCH (UID 2 FLAGS ())\r\n* 3 FETCH (UID 3 FLAGS ())\r\n$TAG OK\r\n"),
          Expect(),
          Send("* 1 FETCH (UID 1 RFC822.SIZE 100)\r\n* 2 FETCH (UID 2 RFC822.SIZE 100)\r\n"
               "* 3 FETCH (UID 3 RFC822.SIZE 100)\r\n$TAG OK\r\n"),
          Expect(), Send(Answer + "$TAG OK\r\n"), Hold()}));
  TAccount A = Scripted(Server);
  auto R = RunSync({A});
  EXPECT_TRUE(Reported(R, TR("het antwoord van de server is te groot"))) << (R.Errors.empty() ? "" : R.Errors[0]);
  // The messages arrive whole, one after another, and still none may be stored once the batch has
  // gone over its bound.
  EXPECT_EQ(Count("1=1"), 0);
}

TEST_F(HostileSync, InterleavedAnswersOfPipelinedFetchesLoseAndDoubleNothing) {
  // Six messages stated at 3/8 of a batch's bytes make three batches of two (6+5, 4+3, 2+1); the
  // first two are asked for at once. Their answers come interleaved, the second completes before
  // the first, and the server adds a second copy of a UID, a UID nobody asked for, and, in the
  // third answer, a copy for a batch that had completed.
  const int64_t Stated = TSyncThread::FetchBatchBytes * 3 / 8;
  std::string Flags, Sizes;
  for (int U = 1; U <= 6; ++U) {
    Flags += "* " + std::to_string(U) + " FETCH (UID " + std::to_string(U) + " FLAGS ())\r\n";
    Sizes += "* " + std::to_string(U) + " FETCH (UID " + std::to_string(U) + " RFC822.SIZE " + std::to_string(Stated) +
             ")\r\n";
  }
  auto M = [](uint32_t U) { return Fetched(U, Msg("m" + std::to_string(U))); };
  // Two Expect steps in a row take both pipelined commands before anything is answered. From then
  // on $TAG is the second command (UIDs 3:4) and $TAG-1 the first (5:6). The second is completed
  // while message 5 is still outstanding, and the third command is awaited only after both are
  // done.
  TFakeServer Server(ImapInbox(
      6, {Expect(), Send("* SEARCH 1 2 3 4 5 6\r\n$TAG OK\r\n"), Expect(), Send(Flags + "$TAG OK\r\n"), Expect(),
          Send(Sizes + "$TAG OK\r\n"), Expect(), Expect(),
          Send(M(4) + M(6) + M(3) + Fetched(6, Msg("forged six")) + "$TAG OK second done\r\n" + M(5) +
               Fetched(9, Msg("stray")) + "$TAG-1 OK first done\r\n"),
          Expect(), Send(M(2) + Fetched(4, Msg("late four")) + M(1) + "$TAG OK third done\r\n"), Expect(),
          Send("$TAG OK bye\r\n")}));
  TAccount A = Scripted(Server);
  auto R = RunSync({A});
  // The text after << is evaluated only when the check fails, so R.Errors[0] is not touched while
  // the list is empty.
  EXPECT_TRUE(R.Errors.empty()) << R.Errors[0];
  EXPECT_EQ(Count("1=1"), 6);
  // Comparing the subject as well as the UID shows that the first copy was kept: "forged six" must
  // not replace m6, nor "late four" m4. The total of 6 above leaves no room for the stray UID 9.
  for (int U = 1; U <= 6; ++U)
    EXPECT_EQ(Count("uid=:p0 AND subject=:p1", {std::to_string(U), "m" + std::to_string(U)}), 1) << U;
  EXPECT_TRUE(Server.ReceivedContains("UID FETCH 5:6 (INTERNALDATE BODY.PEEK[])"));
  EXPECT_TRUE(Server.ReceivedContains("UID FETCH 3:4 (INTERNALDATE BODY.PEEK[])"));
  EXPECT_TRUE(Server.ReceivedContains("UID FETCH 1:2 (INTERNALDATE BODY.PEEK[])"));
  EXPECT_TRUE(Server.ReceivedContains("LOGOUT"));
}

TEST_F(HostileSync, Pop3UniqueIdsListedTwiceAreFetchedOnce) {
  const std::string Body = "Subject: once\r\n\r\nbody\r\n";
  // The list repeats a whole line, gives uid-a a second number and gives number 1 a second UID.
  // The script holds a single RETR answer, followed directly by the goodbye.
  TFakeServer Server(Pop3Login({Expect(), Send("+OK\r\n1 uid-a\r\n1 uid-a\r\n2 uid-a\r\n1 uid-b\r\n.\r\n"), Expect(),
                                Send("+OK\r\n" + Body + ".\r\n"), Expect(), Send("+OK bye\r\n")}));
  // Leaves PopLeaveOnServer at its default of true, so the script needs neither the check of the
  // number nor an answer to DELE.
  TAccount A = Scripted(Server, ipPOP3);
  auto R = RunSync({A});
  Server.Join();
  EXPECT_EQ(Count("1=1"), 1);
  int Retrieved = 0;
  // rfind with position 0 tests for a prefix, and the comparison adds 1 for each line that begins
  // with RETR.
  for (const auto& L : Server.Received()) Retrieved += L.rfind("RETR", 0) == 0;
  EXPECT_EQ(Retrieved, 1);
}

TEST_F(HostileSync, InboxInAnyLetterCaseIsOneFolder) {
  const std::string M1 = Msg("one");
  std::vector<TFakeStep> S = ImapLogin();
  // IMAP treats the name INBOX without regard to letter case, so the three spellings are one
  // mailbox. The script therefore answers SELECT and SEARCH once; a second SELECT would receive
  // the wrong answers.
  for (auto St : {Expect(), Send("* LIST () \"/\" INBOX\r\n* LIST () \"/\" inbox\r\n* LIST () \"/\" Inbox\r\n$TAG OK\r\n"),
                  Expect(), Send("* 1 EXISTS\r\n* OK [UIDVALIDITY 7] v\r\n$TAG OK\r\n"), Expect(),
                  Send("* SEARCH 1\r\n$TAG OK\r\n"), Expect(), Send("* 1 FETCH (UID 1 FLAGS ())\r\n$TAG OK\r\n"), Expect(),
                  Send(Fetched(1, M1) + "$TAG OK\r\n"), Expect(), Send("$TAG OK bye\r\n")})
    S.push_back(St);
  TFakeServer Server(S);
  TAccount A = Scripted(Server);
  auto R = RunSync({A});
  Server.Join();
  EXPECT_TRUE(R.Errors.empty()) << R.Errors[0];
  EXPECT_EQ(DB->Scalar("SELECT COUNT(*) FROM folders WHERE account_id=:p0 AND kind=:p1", {A.ID, int32_t(fkInbox)}, 0), 1);
  EXPECT_EQ(Count("1=1"), 1);
  // Asking for yet another spelling has to return the existing row and not create a second inbox.
  EXPECT_EQ(DB->EnsureFolder(A.ID, "iNbOx", "Postvak IN", fkInbox, "/"), DB->FolderByKind(A.ID, fkInbox));
}

TEST_F(HostileSync, ControlCharactersInFolderNamesAreNeverStoredOrPrinted) {
  const std::string Evil = "Evil\x1b[31m\r\nForged | log line";
  std::vector<TFakeStep> S = ImapLogin();
  // The first name goes out as a literal, since a quoted IMAP string cannot contain CR or LF. Both
  // folders are then selected and searched, and both are empty.
  for (auto St : {Expect(),
                  Send("* LIST () \"/\" {" + std::to_string(Evil.size()) + "}\r\n" + Evil + "\r\n" +
                       "* LIST () \"/\" \"Bad&AAA-Name\"\r\n$TAG OK\r\n"),
                  Expect(), Send("* 0 EXISTS\r\n$TAG OK\r\n"), Expect(), Send("* SEARCH\r\n$TAG OK\r\n"), Expect(),
                  Send("* 0 EXISTS\r\n$TAG OK\r\n"), Expect(), Send("* SEARCH\r\n$TAG OK\r\n"), Expect(),
                  Send("$TAG OK bye\r\n")})
    S.push_back(St);
  TFakeServer Server(S);
  TAccount A = Scripted(Server);
  std::string Statuses;
  auto R = RunSync({A}, 0, false, smAll, 0, "", [&](TSyncThread&, const std::string& T) { Statuses += T + "\n"; });
  Server.Join();
  EXPECT_TRUE(R.Errors.empty()) << R.Errors[0];
  std::vector<std::string> Paths;
  for (auto Q = DB->Open("SELECT path, name FROM folders WHERE account_id=:p0 AND kind=0 ORDER BY id", {A.ID});
       !Q->Eof(); Q->Next()) {
    Paths.push_back(Q->AsText(0));
    const std::string Name = Q->AsText(1);
    // Reading the bytes as unsigned char matters: the UTF-8 bytes of U+FFFD lie above 0x7F and
    // would be negative in a signed char, failing the comparison with 0x20.
    for (unsigned char C : Name) EXPECT_TRUE(C >= 0x20 && C != 0x7F) << "stored name " << Name;
  }
  // The path keeps every byte but the control characters, which become U+FFFD as in the names shown.
  const std::string Cleaned = "Evil\xEF\xBF\xBD[31m\xEF\xBF\xBD\xEF\xBF\xBD" "Forged | log line";
  EXPECT_EQ(Paths, (std::vector<std::string>{Cleaned, "Bad&AAA-Name"}));
  EXPECT_TRUE(Server.ReceivedContains("SELECT {")) << "a path with 8-bit bytes goes as a literal";
  // Every line of the log is one of ours: dated, never begun by a name from the server.
  const std::string Log = ReadFile(ConfigDir() + "sync.log");
  size_t Lines = 0;
  // P stands at the start of a line in each round. The break below is needed for a last line
  // without a line break: find would return npos, and npos + 1 is 0, which would start the loop
  // over.
  for (size_t P = 0; P < Log.size(); P = Log.find('\n', P) + 1, ++Lines) {
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(Log[P]))) << Log.substr(P, 40);
    if (Log.find('\n', P) == std::string::npos) break;
  }
  EXPECT_EQ(Log.find('\x1b'), std::string::npos);
}

TEST_F(HostileSync, ABarDelimiterSelectsTheFolderTheServerListed) {
  std::vector<TFakeStep> S = ImapLogin();
  // The bar is the hierarchy delimiter of the first folder and also part of a flag of the second.
  // Code that joins and splits these fields at a bar would cut both entries in the wrong places.
  // One SELECT is scripted, as Hidden cannot be selected.
  for (auto St : {Expect(),
                  Send("* LIST (\\HasNoChildren) \"|\" \"Work|Reports\"\r\n"
                       "* LIST (\\X|Y \\Noselect) \"|\" Hidden\r\n$TAG OK\r\n"),
                  Expect(), Send("* 0 EXISTS\r\n$TAG OK\r\n"), Expect(), Send("* SEARCH\r\n$TAG OK\r\n"), Expect(),
                  Send("$TAG OK bye\r\n")})
    S.push_back(St);
  TFakeServer Server(S);
  TAccount A = Scripted(Server);
  auto R = RunSync({A}, 0, false, smAll, 0, "", nullptr);
  Server.Join();
  EXPECT_TRUE(R.Errors.empty()) << R.Errors[0];
  EXPECT_TRUE(Server.ReceivedContains("SELECT \"Work|Reports\"")) << "the path as listed, not a shifted one";
  EXPECT_FALSE(Server.ReceivedContains("Hidden")) << "a flag holding | does not hide \\Noselect";
  std::vector<std::string> Rows;
  for (auto Q = DB->Open("SELECT path, name, delim FROM folders WHERE account_id=:p0 AND kind=0 ORDER BY id", {A.ID});
       !Q->Eof(); Q->Next())
    Rows.push_back(Q->AsText(0) + " / " + Q->AsText(1) + " / " + Q->AsText(2));
  // The path is kept whole, while the shown name is the part after the last delimiter, Reports.
  // Hidden gets no row.
  EXPECT_EQ(Rows, (std::vector<std::string>{"Work|Reports / Reports / |"}));
}

TEST_F(HostileSync, AKeyringThatDoesNotAnswerGivesALoginErrorAndNoEmptyPassword) {
  // This server is there to notice a connection that should not happen; its destructor ends the
  // wait for a client.
  TFakeServer Server(ImapLogin());
  TAccount A = Scripted(Server);
  // The passwords were kept in a keyring; now no Secret Service answers (no session bus here).
  DB->SetSetting("secret.store", "0123456789abcdef");
  DB->SetSetting("secret.account." + std::to_string(A.ID), "keyring");
  // The password columns are emptied to match the setting above, so the keyring is the sole place
  // the password could come from.
  DB->Exec("UPDATE accounts SET in_pass='', smtp_pass='' WHERE id=:p0", {A.ID});
  DB->Commit();
  const TAccountArray Loaded = DB->LoadAccounts(false);
  ASSERT_EQ(Loaded.size(), 1u);
  EXPECT_EQ(Loaded[0].InPass, "");
  auto R = RunSync(Loaded);
  // Stops the test if the number of errors differs, as the lines below read the first one.
  ASSERT_EQ(R.Errors.size(), 1u);
  EXPECT_EQ(R.Errors[0], TR("IMAP-aanmelding bij ") + "127.0.0.1" + TR(" mislukt: ") + TR("wachtwoord niet beschikbaar") +
                             " (" + TR("de sleutelbos antwoordt niet") + ")");
  std::string Msg;
  // The test of an account's settings has to give the same message as a run, and likewise without
  // connecting.
  EXPECT_FALSE(TestIncoming(Loaded[0], Msg));
  EXPECT_EQ(Msg, R.Errors[0]);
  EXPECT_TRUE(Server.Received().empty()) << "no connection, so no LOGIN with an empty password";
}

TEST_F(HostileSync, TheCliPrintsNoControlCharacterAServerSent) {
  // A refusal that carries a terminal escape sequence and a line break of its own.
  std::vector<TFakeStep> S = ImapLogin();
  // The refusal answers SELECT, which follows the LIST reply. It holds ESC, BEL and a carriage
  // return without a line feed, and its text must come out without the first and the last of
  // these.
  for (auto St : {Expect(), Send("* LIST () \"/\" \"Evil\\x1b[2J\"\r\n$TAG OK\r\n"), Expect(),
                  Send("$TAG NO \x1b]0;owned\x07 no\rFake: line\r\n"), Expect(), Send("$TAG OK bye\r\n")})
    S.push_back(St);
  TFakeServer Server(S);
  const std::string Db = Dir.File("cli.db");
  // The program runs with its own home, data and configuration directories, so it cannot touch the
  // real user's files, and the empty bus address keeps it away from a running keyring.
  const std::vector<std::string> Env = {"HOME=" + Home.Path(), "XDG_DATA_HOME=" + Home.Path() + "/data",
                                        "XDG_CONFIG_HOME=" + Home.Path() + "/config", "XDG_RUNTIME_DIR=" + Home.Path(),
                                        "DBUS_SESSION_BUS_ADDRESS="};
  const std::string Cli = BinaryDir() + "/tovanmail-cli";
  ASSERT_EQ(RunProgram(Cli, {"account", "add", Db, "--name", "Werk", "--email", "w@t", "--proto", "imap", "--in-host",
                             "127.0.0.1", "--in-port", Server.Port(), "--in-security", "none", "--in-user", "u"},
                       Env, 30000, "p\n\n")
                .ExitCode,
            0);
  TRunResult R = RunProgram(Cli, {"sync", Db}, Env, 60000);
  // The refused folder has to be visible to a calling script too: exit code 1 and one error in the
  // printed total.
  EXPECT_EQ(R.ExitCode, 1) << R.Out << R.Err;
  EXPECT_NE(R.Out.find("Errors: 1\n"), std::string::npos) << R.Out;
  // Both streams are checked, since an error may be printed on either. The last test covers a
  // carriage return turned into a line break, which would let the server's text pass for a line of
  // the program's own.
  for (const std::string* Text : {&R.Out, &R.Err}) {
    EXPECT_EQ(Text->find('\x1b'), std::string::npos) << *Text;
    EXPECT_EQ(Text->find('\r'), std::string::npos) << *Text;
    EXPECT_EQ(Text->find("\nFake: line"), std::string::npos) << *Text;
  }
}
