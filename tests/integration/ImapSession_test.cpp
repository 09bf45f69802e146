// ImapSession_test.cpp — the IMAP session commands against the fixture's Dovecot, and the LIST
// forms Dovecot never sends (NIL delimiters, literal names) against a scripted peer.
#include "FakeServer.h"
#include "MailNetSupport.h"
#include "uLang.h"

namespace {

// A logged-in session with a scripted server; Then answers the commands after CAPABILITY.
std::unique_ptr<TTovanImap> ScriptedSession(TFakeServer& Server) {
  auto C = std::make_unique<TTovanImap>();
  C->TargetHost = "127.0.0.1";
  C->TargetPort = Server.Port();
  C->Timeout = 3000;
  C->Uid = true;
  // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile in a
  // function that returns a pointer.
  EXPECT_TRUE(C->Login());
  return C;
}

std::vector<TFakeStep> PreAuth(std::vector<TFakeStep> Then) {
  // A PREAUTH greeting tells the client that it is already authenticated, so no user, password or
  // LOGIN exchange is needed. Each Expect takes one command and the Send after it answers; Then
  // must keep to that rhythm, up to the answer for Logout.
  std::vector<TFakeStep> Script = {Send("* PREAUTH ready\r\n"), Expect(),
                                   Send("* CAPABILITY IMAP4rev1\r\n$TAG OK done\r\n")};
  Script.insert(Script.end(), Then.begin(), Then.end());
  return Script;
}

// Expects bare line feeds: "a\nb" becomes "a\r\nb", while text that already has CRLF would get a
// second CR.
std::string CrLf(const std::string& Lf) {
  std::string Out;
  for (char C : Lf) {
    if (C == '\n') Out += '\r';
    Out += C;
  }
  return Out;
}

}  // namespace

TEST(ImapSession, ListParsesQuotedNilAndLiteralNames) {
  TFakeServer Server(PreAuth({Expect(),
                              Send("* LIST (\\HasNoChildren) \"/\" INBOX\r\n"
                                   "* LIST (\\HasNoChildren \\Sent) \"/\" \"Sent Items\"\r\n"
                                   "* LIST () \"/\" \"Say \\\"hi\\\" \\\\ there\"\r\n"
                                   "* LIST () \"/\" \"ends in \\\\\"\r\n"
                                   "* LIST (\\Noselect) NIL Public\r\n"
                                   "* LIST () \"\\\\\" Back\\slash\r\n"
                                   "* LIST () \".\" {5}\r\nab\"cd\r\n"
                                   "* LIST () \"/\" \"\"\r\n"
                                   "* LIST (\\HasNoChildren) \"|\" \"Work|Reports\"\r\n"
                                   "* LIST (\\X|Y \\Sent) \"/\" Odd\r\n"
                                   "* LIST () \"/\" {6}\r\na\r\nb c\r\n"
                                   "$TAG OK done\r\n"),
                              Expect(), Send("$TAG OK bye\r\n")}));
  auto C = ScriptedSession(Server);
  std::vector<TListEntry> L;
  ASSERT_TRUE(C->ListFull(L));
  std::vector<std::string> Got;
  for (const auto& E : L) Got.push_back("[" + E.FlagText() + "][" + E.Delim + "][" + E.Path + "]");
  // Eleven LIST lines give ten entries, as the one with an empty name is dropped. A NIL delimiter
  // becomes an empty string. The {6} literal is a, CR, LF, b, space, c; its CR and LF each turn
  // into U+FFFD, so a name cannot contain a line break. The string is split before "b c" because
  // the hex escape would otherwise swallow the b.
  const std::vector<std::string> Want = {"[\\HasNoChildren][/][INBOX]",
                                         "[\\HasNoChildren \\Sent][/][Sent Items]",
                                         "[][/][Say \"hi\" \\ there]",
                                         "[][/][ends in \\]",
                                         "[\\Noselect][][Public]",
                                         "[][\\][Back\\slash]",
                                         "[][.][ab\"cd]",
                                         "[\\HasNoChildren][|][Work|Reports]",
                                         "[\\X|Y \\Sent][/][Odd]",
                                         "[][/][a\xEF\xBF\xBD\xEF\xBF\xBD" "b c]"};
  EXPECT_EQ(Got, Want);
  // Entry 8 is Odd. The server wrote \Sent, so the lookup ignores case, and the bar in \X|Y does
  // not split the flags.
  EXPECT_TRUE(L[8].HasFlag("\\sent"));
  C->Logout();
}

TEST(ImapSession, AnswersWithoutTheExpectedDataAreFailures) {
  // Every command here is answered with a tagged OK, so success or failure depends on the untagged
  // data alone. The answers stand in the order of the calls below.
  TFakeServer Server(PreAuth({Expect(), Send("$TAG OK no status line\r\n"), Expect(),
                              Send("* 3 FETCH (FLAGS (\\Seen))\r\n$TAG OK nothing\r\n"), Expect(),
                              Send("* SEARCH\r\n$TAG OK none\r\n"), Expect(),
                              Send("* 2 FETCH (BODY[] {3}\r\nabc UID 44)\r\n$TAG OK late uid\r\n"), Expect(),
                              Send("$TAG OK bye\r\n")}));
  auto C = ScriptedSession(Server);
  int64_t M = 0, N = 0, U = 0;
  EXPECT_FALSE(C->FolderStatus("INBOX", M, N, U));
  // -1 means unknown, which keeps a missing answer apart from a real count of 0.
  EXPECT_EQ(M, -1);
  EXPECT_EQ(N, -1);
  EXPECT_EQ(U, -1);
  std::string Raw = "left over";
  // The answer carries flags but no body. Raw is cleared even on failure, so a caller cannot
  // mistake the previous message for this one.
  EXPECT_FALSE(C->FetchPeek(3, Raw));
  EXPECT_TRUE(Raw.empty());
  std::vector<std::string> Uids = {"x"};
  // An empty SEARCH line is a valid answer, no messages, and so a success; the old "x" must still
  // go.
  EXPECT_TRUE(C->UIDSearchAll(Uids));
  EXPECT_TRUE(Uids.empty());
  // The UID item may follow the literal.
  EXPECT_TRUE(C->FetchPeek(44, Raw));
  // The call matched UID 44, not sequence number 2, and {3} ends the message before the UID text.
  EXPECT_EQ(Raw, "abc");
  C->Logout();
}

// A suite of its own, since GoogleTest does not allow TEST and TEST_F under one suite name.
class ImapSessionDovecot : public MailNetTest {};

TEST_F(ImapSessionDovecot, FoldersFlagsCopyAppendAndExpunge) {
  // Each Dovecot test has its own user, so the UIDs and counts expected here do not depend on the
  // other tests.
  auto C = Login("sess1");
  // Names that are hard to send: modified UTF-7 (&AOk- is é), quotes and a backslash that need
  // escaping, and a nested path with a space.
  const std::vector<std::string> Folders = {"Envoy&AOk-s", "Say \"hi\\there\"", "a b/c/d/e"};
  for (const auto& F : Folders) ASSERT_EQ(C->CommandWithArg("CREATE ", F, ""), "OK") << C->ResultString;
  std::vector<TListEntry> List;
  ASSERT_TRUE(C->ListFull(List));
  std::map<std::string, std::pair<std::string, std::string>> ByPath;
  for (const auto& E : List) ByPath[E.Path] = {E.FlagText(), E.Delim};
  TAccount A;
  for (const auto& F : Folders) ASSERT_TRUE(ByPath.count(F)) << F;
  EXPECT_EQ(ByPath["a b/c/d/e"].second, "/");
  EXPECT_EQ(DetectFolderKind(ByPath["Envoy&AOk-s"].first, "Envoy&AOk-s", A), fkSent);
  EXPECT_EQ(DetectFolderKind(ByPath["Trash"].first, "Trash", A), fkTrash);

  // APPEND with flags and date, STATUS of the awkward name, flags, copy and expunge.
  const std::string Quoted = Folders[1];
  ASSERT_TRUE(C->AppendEx(Quoted, "\\Flagged", "05-Mar-2024 09:07:03 +0100", {"Subject: one", "", "body"}));
  // No flags and no date this time, so the checks below can tell the two messages apart.
  ASSERT_TRUE(C->AppendEx(Quoted, "", "", {"Subject: two", "", "body"}));
  int64_t Msgs, Next, Unseen;
  ASSERT_TRUE(C->FolderStatus(Quoted, Msgs, Next, Unseen));
  EXPECT_EQ(Msgs, 2);
  // Next is the UID that the next message will get: the new folder has handed out 1 and 2.
  EXPECT_EQ(Next, 3);
  // \Flagged says nothing about being read, so both messages count as unseen.
  EXPECT_EQ(Unseen, 2);
  ASSERT_TRUE(C->SelectFolder(Quoted));
  std::vector<std::string> Uids, Flags;
  ASSERT_TRUE(C->UIDSearchAll(Uids));
  EXPECT_EQ(Uids, (std::vector<std::string>{"1", "2"}));
  ASSERT_TRUE(C->UIDFetchFlags(Flags));
  ASSERT_EQ(Flags.size(), 2u);
  // Entries have the form "uid=flags". Only the start is compared, which leaves room for further
  // flags from the server.
  EXPECT_EQ(Flags[0].rfind("1=\\Flagged", 0), 0u) << Flags[0];
  EXPECT_EQ(Flags[1].find("Flagged"), std::string::npos) << Flags[1];
  ASSERT_EQ(C->Command("UID FETCH 1 (INTERNALDATE)"), "OK");  // the same moment, in the server's zone
  // 09:07:03 at +0100 is 08:07:03 in UTC.
  EXPECT_NE(C->FullResult[0].find("05-Mar-2024 08:07:03 +0000"), std::string::npos) << C->FullResult[0];

  EXPECT_FALSE(C->UIDStore("1 (\\Seen)", "+FLAGS"));  // not a UID set: no command at all
  // Only message 2 is marked \Deleted, so Expunge removes that one. UIDs are not renumbered, and
  // message 1 keeps its UID.
  ASSERT_TRUE(C->UIDStore("2", "+FLAGS.SILENT (\\Seen \\Deleted)"));
  ASSERT_TRUE(C->UIDCopy("1", "a b/c/d/e"));
  ASSERT_TRUE(C->Expunge());
  ASSERT_TRUE(C->UIDSearchAll(Uids));
  EXPECT_EQ(Uids, (std::vector<std::string>{"1"}));
  ASSERT_TRUE(C->FolderStatus("a b/c/d/e", Msgs, Next, Unseen));
  EXPECT_EQ(Msgs, 1);
  C->Logout();
}

TEST_F(ImapSessionDovecot, FetchPeekIsByteExactAndLeavesTheMessageUnseen) {
  auto C = Login("sess2");
  // This has to come before Seed, which needs the user's Maildir to exist already.
  ASSERT_TRUE(C->SelectFolder("INBOX"));
  // Odd bytes: a line that looks like a literal, 8-bit text, no line break at the very end.
  const std::string Msg = "Subject: exact\r\nX-Odd: {5}\r\n\r\n\xc3\xa9t\xc3\xa9\r\n. dot\r\nno end";
  Seed("sess2", "", {Msg});
  // The message was written to disk behind the session's back; selecting again makes the server
  // look at the folder anew.
  ASSERT_TRUE(C->SelectFolder("INBOX"));
  std::vector<std::string> Uids;
  ASSERT_TRUE(C->UIDSearchAll(Uids));
  ASSERT_EQ(Uids.size(), 1u);
  std::string Raw;
  ASSERT_TRUE(C->FetchPeek(static_cast<uint32_t>(std::stoul(Uids[0])), Raw));
  std::string File;
  // The folder is scanned because the server may rename the file; it holds one message, so the
  // loop ends with that one.
  for (const auto& E : fs::directory_iterator(MailDir("sess2") + "/cur")) File = ReadFile(E.path());
  // Seed stored the message with bare line feeds, so the file needs its CRs back before it can be
  // compared with what came over the wire.
  EXPECT_EQ(Raw, CrLf(File));
  EXPECT_EQ(Raw, Msg);
  std::vector<std::string> Flags;
  ASSERT_TRUE(C->UIDFetchFlags(Flags));
  ASSERT_EQ(Flags.size(), 1u);
  EXPECT_EQ(Flags[0].rfind(Uids[0] + "=", 0), 0u);
  EXPECT_EQ(Flags[0].find("Seen"), std::string::npos) << Flags[0];
  // IMAP servers answer OK for a UID that does not exist, so the failure has to come from the
  // missing message data.
  EXPECT_FALSE(C->FetchPeek(999, Raw));
  EXPECT_TRUE(Raw.empty());
  C->Logout();
}

TEST_F(ImapSessionDovecot, LoginFailuresNameTheServerAndItsAnswer) {
  TAccount A = Account("sess3");
  // Changes this copy only; TestIncoming gets its settings from the account passed in.
  A.InPass = "wrong";
  std::string Msg;
  EXPECT_FALSE(TestIncoming(A, Msg));
  // The expected text goes through TR as well, so the check does not depend on the interface
  // language.
  EXPECT_EQ(Msg.rfind(TR("IMAP-aanmelding bij ") + "localhost" + TR(" mislukt: "), 0), 0u) << Msg;
  EXPECT_NE(Msg.find("AUTHENTICATIONFAILED"), std::string::npos) << Msg;
  EXPECT_EQ(Msg.find("wrong"), std::string::npos) << "no password in an error text";
  A.InProto = ipPOP3;
  // Protocol and port have to change together. The password is still the wrong one, so the first
  // POP3 attempt must fail too.
  A.InPort = std::stoi(S["TOVAN_POP3_PORT"]);
  EXPECT_FALSE(TestIncoming(A, Msg));
  EXPECT_EQ(Msg.rfind(TR("POP3-aanmelding bij ") + "localhost", 0), 0u) << Msg;
  A.InPass = "pw-sess3";
  EXPECT_TRUE(TestIncoming(A, Msg));
  EXPECT_EQ(Msg, TR("Inkomende server: OK"));

  // SMTP: its own credentials when given, else the incoming ones; none without SmtpAuth.
  A.SmtpHost = "localhost";
  A.SmtpPort = std::stoi(S["TOVAN_SUBMISSION_PORT"]);
  A.SmtpSecurity = secSTARTTLS;
  A.SmtpAuth = true;
  // SmtpUser and SmtpPass are still empty, so the incoming login is used; 235 is SMTP's reply for
  // a successful authentication.
  EXPECT_EQ(NewSMTP(A, 10)->ResultCode, 235);
  A.SmtpUser = "sess3";
  A.SmtpPass = "wrong";
  try {
    NewSMTP(A, 10);
    ADD_FAILURE() << "a refused SMTP login must throw";
  } catch (const EMailNetError& E) {
    // The server's own reply follows the prefix directly; 535 is SMTP's code for rejected
    // credentials.
    EXPECT_EQ(std::string(E.what()).rfind(TR("SMTP-aanmelding bij ") + "localhost" + TR(" mislukt: ") + "535", 0), 0u)
        << E.what();
  }
  // The wrong SMTP password is still set, so an attempt to log in would throw here.
  A.SmtpAuth = false;
  auto Plain = NewSMTP(A, 10);
  EXPECT_NE(Plain->ResultCode, 235) << "no AUTH without SmtpAuth";
  Plain->Logout();

  A.InPort = 1;  // nobody listens: the socket's reason is appended
  A.InProto = ipIMAP;
  EXPECT_FALSE(TestIncoming(A, Msg));
  EXPECT_NE(Msg.find(" ["), std::string::npos) << Msg;
}
