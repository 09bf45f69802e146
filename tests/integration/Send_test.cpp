// Send_test.cpp — TSendThread and TestSMTP against the fixture's Postfix and Dovecot: what the
// recipients and the Sent folder then hold; scripted peers for what Postfix never does.

#include <map>

#include "FakeServer.h"
#include "TransportSupport.h"
#include "uLang.h"
#include "uMime.h"

namespace {

// Holds what OnDone saw. The defaults stay when the callback never runs, so Done tells a send that
// failed from one that never reported.
struct TSent {
  bool Done = false, OK = false;
  std::string Error;
};

// Runs one TSendThread to its end and returns its outcome. The callback writes into the local R,
// so it is set before Start, and R is read only after WaitFor.
TSent RunSend(const TAccount& A, const std::vector<std::string>& Lines, const std::vector<std::string>& Rcpt,
           const std::string& SentFolder = "Sent") {
  TSent R;
  TSendThread T(A, Lines, Rcpt, SentFolder, 20);
  T.OnDone = [&](void* Sender) {
    // Done becomes true only when the thread passes itself as the sender.
    R.Done = Sender == &T;
    R.OK = T.OK();
    R.Error = T.Error();
  };
  // T lives on the stack, so it must not delete itself; WaitFor also still needs it.
  T.FreeOnTerminate = false;
  EXPECT_TRUE(T.Start());
  T.WaitFor();
  return R;
}

// Removes line ends only. A trailing space stays, because PlainText ends in one that must survive
// the trip.
std::string TrimEnd(std::string S) {
  while (!S.empty() && (S.back() == '\r' || S.back() == '\n')) S.pop_back();
  return S;
}

// The header fields of a raw message, unfolded, without the trace fields the delivering server adds.
std::vector<std::string> OwnHeaderFields(const std::string& Raw) {
  std::vector<std::string> Fields;
  // Without a blank line find gives npos, and the whole text counts as header.
  const std::string Head = Raw.substr(0, Raw.find("\r\n\r\n"));
  for (size_t P = 0; P < Head.size();) {
    size_t E = Head.find("\r\n", P);
    // The last field has no line end of its own, because Head stops just before the blank line.
    if (E == std::string::npos) E = Head.size();
    const std::string Line = Head.substr(P, E - P);
    // A line starting with a space or tab continues the previous field and is joined to it with
    // that whitespace kept. When there is no previous field it becomes an entry of its own.
    if (!Line.empty() && (Line[0] == ' ' || Line[0] == '\t') && !Fields.empty()) Fields.back() += Line;
    else Fields.push_back(Line);
    P = E + 2;
  }
  std::vector<std::string> Own;
  // rfind with position 0 is a starts-with test. Trace fields may name the mailbox being delivered
  // to, which in snd4's own copy would trip the search for that address.
  for (const auto& F : Fields)
    if (F.rfind("Received:", 0) != 0 && F.rfind("Delivered-To:", 0) != 0 && F.rfind("Return-Path:", 0) != 0 &&
        F.rfind("X-Original-To:", 0) != 0)
      Own.push_back(F);
  return Own;
}

// Returns the first match, or nullptr. The pointer goes into Ms, so it holds only while that
// vector is unchanged; callers also subtract Ms.data() from it to get the index.
const TMsgFull* BySubject(const std::vector<TMsgFull>& Ms, const std::string& Subject) {
  for (const auto& M : Ms)
    if (M.Summary.Subject == Subject) return &M;
  return nullptr;
}

// Repeatable binary data. Since 7 is odd, 256 consecutive bytes hold every value once, NUL, CR and
// LF included; Seed 1 gives 1, 8, 15 and so on. The sizes used here are all above 256.
std::string Bytes(int Seed, size_t N) {
  std::string S(N, '\0');
  for (size_t I = 0; I < N; ++I) S[I] = static_cast<char>((I * 7 + Seed) & 0xFF);
  return S;
}

}  // namespace

// Sends a plain and a rich message, then parses what each mailbox received and compares it with
// the input. snd4 is given only as an envelope recipient, the way a Bcc address is, so no header
// may show it.
TEST_F(TransportTest, BuiltMessagesSurviveTheRoundTripThroughSmtp) {
  TAccount A = SendAccount("snd1");
  A.DisplayName = "Si\xc3\xabl van Dijk-\xc3\x98rsted";

  // 100 ASCII characters: longer than the usual header line, yet in no need of encoding.
  const std::string PlainSubject = "Plain " + std::string(94, 'a');
  // The lone dot would end the SMTP data if it were sent unescaped. The 100 x's pass the 76
  // characters allowed in a quoted-printable or base64 line, and the final space is easily lost on
  // the way.
  const std::string PlainText = "Alleen tekst\r\n.\r\n" + std::string(100, 'x') + "\r\neinde met spatie ";
  std::string Id;
  const auto Plain = BuildMessage(A, "snd2@tovan.test", "", PlainSubject, PlainText, "", nullptr, {}, "", "", 3,
                                  false, Id, {});

  // The literal is split after \xac because the digits of 500 would otherwise be read as part of
  // the hex escape. The emoji adds a four-byte UTF-8 sequence.
  const std::string RichSubject =
      "Offerte \xe2\x82\xac" "500 \xe2\x80\x93 vergadering \xc3\xa9\xc3\xa9n keer \xf0\x9f\x98\x80 met Zo\xc3\xab en J\xc3\xb6rg";
  // The line starting with two dots must keep both: escaping adds one and the receiver takes off
  // exactly one.
  const std::string RichText = "Hallo J\xc3\xb6rg,\r\n.\r\n..twee punten\r\n" + std::string(130, 'y') + "\r\nGroet";
  // The two cid references match the content ids of the Inline entries below, and the text ends in
  // a lone dot.
  const std::string Html = "<p>Hallo <b>J\xc3\xb6rg</b></p>\r\n<img src=\"cid:logo1@tovan\"><img src=\"cid:logo2@tovan\">\r\n.";
  TAttachmentArray Inline(2);
  Inline[0] = {0, "logo1.png", "image/png", "logo1@tovan", Bytes(1, 700)};
  Inline[1] = {0, "logo2.gif", "image/gif", "logo2@tovan", Bytes(2, 300)};
  const std::string FileName = "Prijslijst \xc3\xa9\xc3\xa9n \xe2\x82\xac.bin";
  WriteFile(Dir.File(FileName), Bytes(3, 5000));
  // vanished.pdf is never written. The message must still be built and sent, with only the file
  // that exists.
  const std::vector<std::string> Files = {Dir.File(FileName), Dir.File("vanished.pdf")};
  const auto Rich = BuildMessage(A, "\"J\xc3\xb6rg Ontvanger\" <snd2@tovan.test>", "Zo\xc3\xab Kopie <snd3@tovan.test>",
                                 RichSubject, RichText, Html, &Files, {}, "", "", 1, false, Id, Inline);

  TSent R = RunSend(A, Plain, {"snd2@tovan.test", "snd4@tovan.test"});
  ASSERT_TRUE(R.Done);
  ASSERT_TRUE(R.OK) << R.Error;
  EXPECT_EQ(R.Error, "");
  R = RunSend(A, Rich, {"snd2@tovan.test", "snd3@tovan.test", "snd4@tovan.test"});
  ASSERT_TRUE(R.OK) << R.Error;

  std::map<std::string, std::vector<std::string>> Raw;
  // snd3 is a recipient of the rich message only, hence one message against two for the others.
  for (const auto& [User, N] : std::vector<std::pair<std::string, size_t>>{{"snd2", 2}, {"snd3", 1}, {"snd4", 2}}) {
    Raw[User] = WaitForMail(User, N);
    ASSERT_EQ(Raw[User].size(), N) << User;
  }
  for (const auto& [User, Texts] : Raw) {
    std::vector<TMsgFull> Ms(Texts.size());
    for (size_t I = 0; I < Texts.size(); ++I) {
      ParseRawMail(Texts[I], Ms[I]);
      // Checked for every mailbox, snd4's own copy included.
      for (const auto& F : OwnHeaderFields(Texts[I])) EXPECT_EQ(F.find("snd4"), std::string::npos) << User << ": " << F;
      EXPECT_EQ(Ms[I].BccList, "");
    }
    const TMsgFull* Rm = BySubject(Ms, RichSubject);
    ASSERT_NE(Rm, nullptr) << User;
    EXPECT_EQ(Rm->Summary.FromName, A.DisplayName);
    EXPECT_EQ(Rm->Summary.FromAddr, "snd1@tovan.test");
    EXPECT_NE(Rm->Summary.ToList.find("J\xc3\xb6rg Ontvanger"), std::string::npos) << Rm->Summary.ToList;
    EXPECT_NE(Rm->Summary.ToList.find("snd2@tovan.test"), std::string::npos);
    EXPECT_NE(Rm->CcList.find("Zo\xc3\xab Kopie"), std::string::npos) << Rm->CcList;
    EXPECT_EQ(Rm->Summary.Priority, 1);
    EXPECT_EQ(TrimEnd(Rm->BodyText), RichText);
    EXPECT_EQ(TrimEnd(Rm->BodyHtml), Html);
    std::map<std::string, std::string> Atts;
    // Inline images are keyed by content id, and the ordinary file, which has none, by its name.
    for (const auto& Att : Rm->Attachments) Atts[Att.ContentID.empty() ? Att.FileName : Att.ContentID] = Att.Data;
    // The size is checked before the lookups below, because operator[] would insert a missing key.
    // Three means two images and one file.
    EXPECT_EQ(Atts.size(), 3u);
    EXPECT_EQ(Atts[FileName], Bytes(3, 5000));
    EXPECT_EQ(Atts["logo1@tovan"], Inline[0].Data);
    EXPECT_EQ(Atts["logo2@tovan"], Inline[1].Data);
    // Ms and Texts run in parallel, so the offset of Rm in Ms is the index of its raw text.
    const std::string& RichRaw = Texts[static_cast<size_t>(Rm - Ms.data())];
    // The parts must nest as mixed, alternative, related, html. A missing part gives npos, the
    // largest value, so the rising order together with the final npos check proves that all four
    // are present.
    const size_t Mixed = RichRaw.find("Content-Type: multipart/mixed"),
                 Alt = RichRaw.find("Content-Type: multipart/alternative"),
                 Rel = RichRaw.find("Content-Type: multipart/related"), HtmlAt = RichRaw.find("Content-Type: text/html");
    EXPECT_LT(Mixed, Alt);
    EXPECT_LT(Alt, Rel);
    EXPECT_LT(Rel, HtmlAt);
    EXPECT_NE(HtmlAt, std::string::npos);

    if (User == "snd3") continue;
    const TMsgFull* Pm = BySubject(Ms, PlainSubject);
    ASSERT_NE(Pm, nullptr) << User;
    EXPECT_EQ(TrimEnd(Pm->BodyText), PlainText);
    const std::string& PlainRaw = Texts[static_cast<size_t>(Pm - Ms.data())];
    // With a line end on both sides, the subject must stand on one line, neither folded nor
    // encoded.
    EXPECT_NE(PlainRaw.find("\r\nSubject: " + PlainSubject + "\r\n"), std::string::npos) << "sent unencoded";
    EXPECT_EQ(PlainRaw.find("multipart"), std::string::npos);
  }
  // Both copies in the account's Sent folder, read.
  const auto SentFiles = MaildirFiles("snd1", "Sent");
  ASSERT_EQ(SentFiles.size(), 2u);
  // In a Maildir name the letters after ":2," are flags and S means seen. Ending in exactly this
  // suffix also rules out other flags.
  for (const auto& F : SentFiles) EXPECT_EQ(F.substr(F.size() - 4), ":2,S") << F;
}

TEST_F(TransportTest, SecondRecipientRefusedSendsToNobody) {
  const TAccount A = SendAccount("snd5");
  // BuildMessage needs a string it can write the id to. The temporary lives until the end of the
  // statement, and the id is not used here.
  const auto Lines = BuildMessage(A, "snd6@tovan.test", "", "refused", "t", "", nullptr, {}, "", "", 3, false,
                                  *std::make_unique<std::string>(), {});
  // The refused address stands between two good ones, so snd6 has already been accepted when the
  // refusal comes.
  TSent R = RunSend(A, Lines, {"snd6@tovan.test", "nobody@tovan.test", "snd7@tovan.test"});
  ASSERT_TRUE(R.Done);
  EXPECT_FALSE(R.OK);
  EXPECT_EQ(R.Error.rfind("Ontvanger geweigerd (nobody@tovan.test): 550 ", 0), 0u) << R.Error;
  EXPECT_EQ(MaildirFiles("snd5", "Sent").size(), 0u) << "no sent copy of a message that was not sent";

  // A later message overtakes nothing: once it is there, it is the only one.
  const auto Marker = BuildMessage(A, "snd6@tovan.test", "", "marker", "t", "", nullptr, {}, "", "", 3, false,
                                   *std::make_unique<std::string>(), {});
  ASSERT_TRUE(RunSend(A, Marker, {"snd6@tovan.test", "snd7@tovan.test"}, "").OK);
  for (const char* User : {"snd6", "snd7"}) {
    // Waiting for the marker avoids guessing how long to wait for mail that should not come. A
    // stray first message would show as a second one or as the wrong subject.
    const auto Got = WaitForMail(User, 1);
    ASSERT_EQ(Got.size(), 1u) << User;
    EXPECT_NE(Got[0].find("Subject: marker"), std::string::npos);
  }
}

// Three sends reach the same recipient, each with another reason why no copy lands in Sent: a POP3
// account, a folder that does not exist, and SaveSentOnServer switched off.
TEST_F(TransportTest, Pop3AccountFilesNoSentCopyAndRefusedAppendStillSends) {
  // Lines that are only dots reach the recipient as they were.
  const std::vector<std::string> Lines = {"From: snd8@tovan.test", "To: snd9@tovan.test", "Subject: dots", "", ".",
                                          "..", ".x", "end"};
  TAccount Pop = SendAccount("snd8", ipPOP3);
  TSent R = RunSend(Pop, Lines, {"snd9@tovan.test"});
  ASSERT_TRUE(R.OK) << R.Error;
  TAccount Imap = SendAccount("snd8");
  R = RunSend(Imap, Lines, {"snd9@tovan.test"}, "Does/Not/Exist");
  EXPECT_TRUE(R.OK) << "a Sent folder refusing the copy does not undo the send";
  EXPECT_EQ(R.Error, "");
  Imap.SaveSentOnServer = false;
  ASSERT_TRUE(RunSend(Imap, Lines, {"snd9@tovan.test"}).OK);

  const auto Got = WaitForMail("snd9", 3);
  ASSERT_EQ(Got.size(), 3u);
  // The body is compared byte for byte: a dot lost or added by the escaping of leading dots would
  // show here.
  for (const auto& G : Got) EXPECT_EQ(G.substr(G.find("\r\n\r\n") + 4), ".\r\n..\r\n.x\r\nend\r\n");
  EXPECT_EQ(MaildirFiles("snd8", "Sent").size(), 0u);
  EXPECT_TRUE(MaildirFiles("snd8", "Does/Not/Exist").empty());
}

TEST_F(TransportTest, EnvelopeAddressesThatCouldInjectCommandsAreRefusedBeforeConnecting) {
  TAccount A = SendAccount("snd5");
  A.SmtpPort = 1;  // nothing listens: an attempt to connect would give a login error instead
  struct {
    const char* Sender;
    const char* Rcpt;
    const char* Want;
  } Cases[] = {
      {"snd5@tovan.test", "a@x.org>\r\nRCPT TO:<b@x.org", "Ontvanger geweigerd (a@x.org>??RCPT TO:<b@x.org): Ongeldig adres"},
      {"snd5@tovan.test", "a b@x.org", "Ontvanger geweigerd (a b@x.org): Ongeldig adres"},
      {"snd5@tovan.test", "<a@x.org>", "Ontvanger geweigerd (<a@x.org>): Ongeldig adres"},
      {"snd5@tovan.test", "", "Ontvanger geweigerd (): Ongeldig adres"},
      {"snd5@tovan.test\n", "a@x.org", "Afzender geweigerd: Ongeldig adres (snd5@tovan.test?)"},
  };
  for (const auto& C : Cases) {
    A.Email = C.Sender;
    // The first recipient is valid, so a check of only the first address would let the bad one
    // through.
    TSent R = RunSend(A, {"Subject: x", "", "x"}, {"ok@tovan.test", C.Rcpt});
    EXPECT_FALSE(R.OK);
    EXPECT_EQ(R.Error, C.Want);
  }
}

TEST_F(TransportTest, TestSmtpReportsTheLoginOutcome) {
  TAccount A = SendAccount("snd5");
  A.SmtpUser = "";  // the incoming login is used
  std::string Msg;
  EXPECT_TRUE(TestSMTP(A, Msg)) << Msg;
  EXPECT_EQ(Msg, "Uitgaande server: OK");
  A.SmtpUser = "snd6";
  A.SmtpPass = "pw-snd6";  // an SMTP login of its own
  EXPECT_TRUE(TestSMTP(A, Msg)) << Msg;
  A.SmtpPass = "wrong-pw";
  EXPECT_FALSE(TestSMTP(A, Msg));
  EXPECT_EQ(Msg.rfind("SMTP-aanmelding bij localhost mislukt: 535", 0), 0u) << Msg;
  // The message is meant to be shown, so the password may not appear in it.
  EXPECT_EQ(Msg.find("wrong-pw"), std::string::npos);
}

TEST(SendPeers, TestSmtpGivesUpOnASilentServerAfterFifteenSeconds) {
  // A socket that listens but never answers: the connection is made, the greeting never comes.
  TSilentPeer Peer;
  ASSERT_GT(Peer.Port(), 0);
  TAccount A;
  A.SmtpHost = "127.0.0.1";
  A.SmtpPort = Peer.Port();
  std::string Msg;
  // steady_clock is not moved by changes to the system time.
  const auto Start = std::chrono::steady_clock::now();
  EXPECT_FALSE(TestSMTP(A, Msg));
  const double Took = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
  // The lower bound proves that the call waited for its timeout instead of failing at once; the
  // upper one leaves room for a slow machine.
  EXPECT_GE(Took, 14.5);
  EXPECT_LT(Took, 17.0);
  EXPECT_EQ(Msg.rfind("SMTP-aanmelding bij 127.0.0.1 mislukt: ", 0), 0u) << Msg;
  EXPECT_NE(Msg.find(" ["), std::string::npos) << "the socket's own text: " << Msg;
}

TEST(SendPeers, StartTlsNotOfferedEndsTheSendBeforeThePassword) {
  // The greeting's reply offers AUTH but no STARTTLS, so a client willing to go on unencrypted
  // could log in here.
  TFakeServer Server({Send("220 fake\r\n"), Expect(), Send("250-fake\r\n250 AUTH PLAIN LOGIN\r\n"), Expect()});
  TAccount A;
  A.Email = "me@tovan.test";
  A.SmtpHost = "127.0.0.1";
  A.SmtpPort = std::stoi(Server.Port());
  A.SmtpSecurity = secSTARTTLS;
  A.SmtpAuth = true;
  A.SmtpUser = "me";
  A.SmtpPass = "secret-pw";
  TSent R = RunSend(A, {"Subject: x", "", "x"}, {"you@tovan.test"});
  // The peer's script has to be over before what it received is examined.
  Server.Join();
  EXPECT_FALSE(R.OK);
  EXPECT_EQ(R.Error.rfind("SMTP-aanmelding bij 127.0.0.1 mislukt: ", 0), 0u) << R.Error;
  EXPECT_NE(R.Error.find("[" + TR("de server biedt geen versleutelde verbinding aan") + "]"), std::string::npos)
      << R.Error;
  EXPECT_FALSE(Server.ReceivedContains("AUTH"));
  EXPECT_FALSE(Server.ReceivedContains("secret-pw"));
  EXPECT_FALSE(Server.ReceivedContains("MAIL FROM"));
}

TEST(SendPeers, EachRefusalHasItsTextAndAnAcceptedMessageStaysSent) {
  // Puts the greeting and the EHLO reply before a script. SIZE is offered, which is why MAIL FROM
  // carries a size.
  auto Session = [](std::vector<TFakeStep> Tail) {
    std::vector<TFakeStep> S = {Send("220 fake\r\n"), Expect(), Send("250-fake\r\n250 SIZE 1000\r\n")};
    S.insert(S.end(), Tail.begin(), Tail.end());
    return S;
  };
  // Replies to MAIL, RCPT and DATA, followed by four lines to read: the three message lines and
  // the closing dot.
  const std::vector<TFakeStep> Data = {Expect(), Send("250 ok\r\n"), Expect(), Send("250 ok\r\n"), Expect(),
                                       Send("354 go on\r\n"), Expect(), Expect(), Expect(), Expect()};
  // Tail starts with the reply to the closing dot, which decides whether the message counts as
  // sent.
  auto With = [&](std::vector<TFakeStep> Tail) {
    std::vector<TFakeStep> S = Data;
    S.insert(S.end(), Tail.begin(), Tail.end());
    return Session(S);
  };
  struct {
    const char* Name;
    std::vector<TFakeStep> Script;
    bool OK;
    const char* Error;
  } Cases[] = {
      {"QUIT unanswered", With({Send("250 queued as 1\r\n"), Expect(), CloseConnection()}), true, ""},
      {"DATA refused", With({Send("554 5.7.1 content refused\r\n"), Expect(), Send("221 bye\r\n")}), false,
       "Verzenden mislukt: 554 5.7.1 content refused"},
      {"sender refused", Session({Expect(), Send("553 5.1.8 sender not owned\r\n"), Expect(), Send("221 bye\r\n")}),
       false, "Afzender geweigerd: 553 5.1.8 sender not owned"},
  };
  for (auto& C : Cases) {
    TFakeServer Server(C.Script);
    TAccount A;
    A.Email = "me@tovan.test";
    A.SmtpHost = "127.0.0.1";
    A.SmtpPort = std::stoi(Server.Port());
    TSent R = RunSend(A, {"Subject: x", "", "x"}, {"you@tovan.test"});
    Server.Join();
    // Once the 250 after the data has come, a connection that drops during QUIT no longer turns
    // the send into a failure.
    EXPECT_EQ(R.OK, C.OK) << C.Name << ": " << R.Error;
    EXPECT_EQ(R.Error, C.Error) << C.Name;
    EXPECT_TRUE(Server.ReceivedContains("MAIL FROM:<me@tovan.test> SIZE=17")) << C.Name;
  }
}
