// MailServers_test.cpp — the clients against the private Dovecot and Postfix the fixture runs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "ServerState.h"
#include "TestSupport.h"
#include "platform/net/ImapClient.h"
#include "platform/net/Pop3Client.h"
#include "platform/net/SmtpClient.h"

namespace fs = std::filesystem;

namespace {

// Drives the IMAP, POP3 and SMTP clients against live servers whose ports, CA file and mail
// directory come from a map that is read anew before each test. A test fills a client through
// Setup, logs in, runs commands and compares the client's result fields with what the server
// should have said, and in one case with the file on disk. Tests that count messages or name UIDs
// expect the mailbox or folder they read to start empty, so a new test that stores mail needs a
// user of its own.
class MailServers : public ::testing::Test {
protected:
  void SetUp() override {
    S = ServerState();
    TOVAN_NEED_SERVERS(S);
    setenv("SSL_CERT_FILE", S["TOVAN_CA_FILE"].c_str(), 1);
  }
  // Lookups with [] return an empty string for an unknown key, so a misspelled name gives a wrong
  // path or port at run time and no compile error.
  std::string MailDir(const std::string& User) { return S["TOVAN_SERVERS_DIR"] + "/mail/" + User + "/Maildir"; }

  // A template because the three clients share these field names. The default host matters: the
  // certificate is issued for "localhost", so another spelling of the same machine fails the TLS
  // check.
  template <class T>
  void Setup(T& C, const std::string& Port, bool FullTls, bool AutoTls, const std::string& User,
             const std::string& Host = "localhost") {
    C.TargetHost = Host;
    C.TargetPort = S[Port];
    C.FullTls = FullTls;
    C.AutoTls = AutoTls;
    C.UserName = User;
    // User "alice" gets "pw-alice"; an empty user gets an empty password, for a session without
    // authentication. A test that wants a wrong password must set it after this call.
    C.Password = User.empty() ? "" : "pw-" + User;
    C.Timeout = 10000;
  }

  std::map<std::string, std::string> S;
};

// The last line gets its line end too: {"a", "b"} with CRLF gives "a\r\nb\r\n", 6 bytes.
std::string Joined(const std::vector<std::string>& Lines, const char* Eol) {
  std::string Out;
  for (const auto& L : Lines) Out += L + Eol;
  return Out;
}

// Entries 0 to 5 are headers, 6 is the blank separator and the body starts at 7; the SMTP delivery
// test counts on these positions. The body holds what a line protocol can trip over: leading dots,
// a lone dot (the end mark in SMTP and POP3), a text that resembles an IMAP literal and one that
// resembles a tagged reply.
std::vector<std::string> SampleMessage(const std::string& Subject) {
  return {"From: Alice <alice@tovan.test>",
          "To: Bob <bob@tovan.test>",
          "Subject: " + Subject,
          "MIME-Version: 1.0",
          "Content-Type: text/plain; charset=utf-8",
          "Content-Transfer-Encoding: 8bit",
          "",
          "Een regel met \xc3\xa9\xc3\xa8 en \xe2\x82\xac.",
          ".a line that begins with a dot",
          "..two dots",
          ".",
          "a line that looks like a literal {5}",
          "T0003 OK a line that looks tagged",
          "last line"};
}

// The one message file in a Maildir folder (new/ or cur/), empty when there is none.
std::string MaildirFile(const std::string& Folder) {
  // With the error code passed in, a missing directory gives an empty loop and no exception, so
  // the search goes on to cur/.
  for (const char* Sub : {"new", "cur"}) {
    std::error_code Ec;
    for (const auto& E : fs::directory_iterator(Folder + "/" + Sub, Ec)) return ReadFile(E.path());
  }
  return {};
}

// The raw message of the given UID in the selected folder, from the literal after its FETCH line.
std::string FetchRaw(TImapClient& Imap, const std::string& Uid) {
  // PEEK leaves \Seen unset; a plain BODY[] would mark the message read and upset the later search
  // for SEEN.
  if (Imap.Command("UID FETCH " + Uid + " (BODY.PEEK[])") != "OK") return {};
  // Written as I + 1 < size so that an empty result ends the loop at once and the entry after a
  // literal's line exists.
  for (size_t I = 0; I + 1 < Imap.FullResult.size(); ++I)
    if (TImapClient::LiteralSize(Imap.FullResult[I]) >= 0) return Imap.FullResult[I + 1];
  return {};
}

}  // namespace

TEST_F(MailServers, ImapLogsInWithEachSecurityMode) {
  struct { const char* Port; bool Full, Auto; } Cases[] = {
      {"TOVAN_IMAP_PORT", false, false}, {"TOVAN_IMAP_PORT", false, true}, {"TOVAN_IMAPS_PORT", true, false}};
  for (const auto& C : Cases) {
    TImapClient Imap;
    Setup(Imap, C.Port, C.Full, C.Auto, "alice");
    ASSERT_TRUE(Imap.Login()) << C.Port << " " << Imap.ResultString << Imap.Sock().LastErrorText();
    EXPECT_EQ(Imap.Sock().IsTls(), C.Full || C.Auto);
    EXPECT_TRUE(Imap.HasCapability("IMAP4rev1"));
    // Once TLS is on, STARTTLS must be gone from the capabilities; a list kept from before the
    // upgrade would fail here.
    EXPECT_FALSE(Imap.HasCapability("STARTTLS") && Imap.Sock().IsTls());
    EXPECT_TRUE(Imap.Logout());
  }
}

TEST_F(MailServers, Pop3AndSmtpLogInWithEachSecurityMode) {
  struct { const char* Port; bool Full, Auto; } Pop[] = {
      {"TOVAN_POP3_PORT", false, false}, {"TOVAN_POP3_PORT", false, true}, {"TOVAN_POP3S_PORT", true, false}};
  for (const auto& C : Pop) {
    TPop3Client P;
    Setup(P, C.Port, C.Full, C.Auto, "frank");
    ASSERT_TRUE(P.Login()) << C.Port << " " << P.ResultString << P.Sock().LastErrorText();
    EXPECT_EQ(P.Sock().IsTls(), C.Full || C.Auto);
    EXPECT_TRUE(P.Logout());
  }
  struct { const char* Port; bool Full, Auto; const char* User; } Smtp[] = {
      {"TOVAN_SUBMISSION_PORT", false, false, ""},
      {"TOVAN_SUBMISSION_PORT", false, true, "frank"},
      {"TOVAN_SMTPS_PORT", true, false, "frank"}};
  for (const auto& C : Smtp) {
    TSmtpClient M;
    Setup(M, C.Port, C.Full, C.Auto, C.User);
    ASSERT_TRUE(M.Login()) << C.Port << " " << M.ResultString << M.Sock().LastErrorText();
    EXPECT_EQ(M.Sock().IsTls(), C.Full || C.Auto);
    // 235 is the reply to a successful authentication, which the case without a user never asks
    // for.
    if (*C.User) {
      EXPECT_EQ(M.ResultCode, 235) << M.ResultString;
    }
    EXPECT_TRUE(M.Logout());
  }
}

TEST_F(MailServers, WrongPasswordKeepsTheServersReply) {
  TImapClient Imap;
  Setup(Imap, "TOVAN_IMAP_PORT", false, true, "frank");
  Imap.Password = "wrong";
  EXPECT_FALSE(Imap.Login());
  EXPECT_NE(Imap.ResultString.find("AUTHENTICATIONFAILED"), std::string::npos) << Imap.ResultString;

  TPop3Client Pop;
  Setup(Pop, "TOVAN_POP3S_PORT", true, false, "frank");
  Pop.Password = "wrong";
  EXPECT_FALSE(Pop.Login());
  EXPECT_EQ(Pop.ResultString.compare(0, 4, "-ERR"), 0) << Pop.ResultString;

  TSmtpClient Smtp;
  Setup(Smtp, "TOVAN_SMTPS_PORT", true, false, "frank");
  Smtp.Password = "wrong";
  EXPECT_FALSE(Smtp.Login());
  EXPECT_EQ(Smtp.ResultCode, 535) << Smtp.ResultString;
}

TEST_F(MailServers, CertificatesAreChecked) {
  // Implicit TLS and STARTTLS are both tried, as each must verify the certificate.
  struct { const char* Port; bool Full, Auto; } Modes[] = {{"TOVAN_IMAPS_PORT", true, false},
                                                         {"TOVAN_IMAP_PORT", false, true}};
  for (const auto& M : Modes) {
    {  // the test CA is known through SSL_CERT_FILE, but the certificate is for "localhost"
      TImapClient Imap;
      Setup(Imap, M.Port, M.Full, M.Auto, "frank", "127.0.0.1");
      EXPECT_FALSE(Imap.Login());
      EXPECT_EQ(Imap.Sock().LastError(), seTlsCertificate) << Imap.Sock().LastErrorText();
      EXPECT_NE(Imap.Sock().LastErrorText().find("mismatch"), std::string::npos) << Imap.Sock().LastErrorText();
    }
    {  // without the test CA the chain is not trusted
      unsetenv("SSL_CERT_FILE");
      TImapClient Imap;
      Setup(Imap, M.Port, M.Full, M.Auto, "frank");
      EXPECT_FALSE(Imap.Login());
      EXPECT_EQ(Imap.Sock().LastError(), seTlsCertificate) << Imap.Sock().LastErrorText();
      // Put back for the next mode, whose first block needs a known CA to fail on the host name
      // and not on trust. The checks above are EXPECTs, so a failure there still reaches this
      // line.
      setenv("SSL_CERT_FILE", S["TOVAN_CA_FILE"].c_str(), 1);
    }
  }
  TSmtpClient Smtp;
  Setup(Smtp, "TOVAN_SUBMISSION_PORT", false, true, "frank", "127.0.0.1");
  EXPECT_FALSE(Smtp.Login());
  EXPECT_EQ(Smtp.Sock().LastError(), seTlsCertificate) << Smtp.Sock().LastErrorText();
}

TEST_F(MailServers, ImapListSelectAppendFetchAreByteExact) {
  TImapClient Imap;
  Setup(Imap, "TOVAN_IMAPS_PORT", true, false, "erin");
  Imap.Uid = true;
  ASSERT_TRUE(Imap.Login()) << Imap.Sock().LastErrorText();
  // The blank and the quotes force quoting: the name travels as "Say \"hi\"", backslashes
  // included.
  const std::string Folder = "Say \"hi\"";
  ASSERT_EQ(Imap.Command("CREATE " + TImapClient::QuotedOrEmpty(Folder)), "OK") << Imap.ResultString;

  ASSERT_EQ(Imap.Command("LIST \"\" \"*\""), "OK");
  bool Listed = false, SentFlagged = false;
  for (const auto& L : Imap.FullResult) {
    Listed |= L.find("\"Say \\\"hi\\\"\"") != std::string::npos;
    SentFlagged |= L.find("\\Sent") != std::string::npos && L.find("Sent") != std::string::npos;
  }
  EXPECT_TRUE(Listed);
  EXPECT_TRUE(SentFlagged);

  const auto Message = SampleMessage("byte exact");
  ASSERT_TRUE(Imap.AppendMessage(Folder, Message)) << Imap.ResultString;
  // The same bytes again, so it doesn't matter which of the two files MaildirFile finds. Only this
  // copy is \Seen, which is why the search below yields just UID 2.
  ASSERT_EQ(Imap.UploadCommand("APPEND " + TImapClient::QuotedOrEmpty(Folder) + " (\\Seen)", Message), "OK");

  ASSERT_TRUE(Imap.SelectFolder(Folder)) << Imap.ResultString;
  EXPECT_EQ(Imap.SelectedCount, 2);
  EXPECT_GT(Imap.SelectedUidValidity, 0);
  // A new folder numbers from 1, so two messages leave 3 as the next UID.
  EXPECT_EQ(Imap.SelectedUidNext, 3);

  const std::string Raw = FetchRaw(Imap, "1");
  EXPECT_EQ(Raw, Joined(Message, "\r\n"));
  // Dovecot keeps the message with LF line ends in its Maildir file.
  EXPECT_EQ(MaildirFile(MailDir("erin") + "/.Say \"hi\""), Joined(Message, "\n"));

  std::vector<std::string> Ids;
  ASSERT_TRUE(Imap.Search("SEEN", Ids));
  EXPECT_EQ(Ids, std::vector<std::string>{"2"});
  ASSERT_TRUE(Imap.Store("1", "+FLAGS.SILENT (\\Flagged)"));
  ASSERT_TRUE(Imap.Copy("1,2", "Trash"));
  ASSERT_TRUE(Imap.Fetch("1:*", "(FLAGS)"));
  EXPECT_NE(Imap.FullResult[0].find("\\Flagged"), std::string::npos) << Imap.FullResult[0];
  EXPECT_FALSE(Imap.Fetch("1 BODY[]", "(FLAGS)")) << "a message set with a blank is refused";
  EXPECT_TRUE(Imap.Logout());
}

TEST_F(MailServers, Pop3UidlRetrDele) {
  const auto First = SampleMessage("pop one"), Second = SampleMessage("pop two");
  {
    TImapClient Imap;
    Setup(Imap, "TOVAN_IMAP_PORT", false, true, "dave");
    ASSERT_TRUE(Imap.Login());
    ASSERT_TRUE(Imap.AppendMessage("INBOX", First));
    ASSERT_TRUE(Imap.AppendMessage("INBOX", Second));
    Imap.Logout();
  }
  std::string SecondUid;
  {
    TPop3Client Pop;
    Setup(Pop, "TOVAN_POP3_PORT", false, true, "dave");
    ASSERT_TRUE(Pop.Login()) << Pop.ResultString << Pop.Sock().LastErrorText();
    ASSERT_TRUE(Pop.Uidl(0));
    ASSERT_EQ(Pop.FullResult.size(), 2u);
    EXPECT_EQ(Pop.FullResult[0].compare(0, 2, "1 "), 0);
    // Drops the "2 " before the unique id.
    SecondUid = Pop.FullResult[1].substr(2);
    ASSERT_TRUE(Pop.Uidl(2));
    EXPECT_EQ(Pop.FullResult, std::vector<std::string>{"2 " + SecondUid});
    ASSERT_TRUE(Pop.Retr(1));
    // Equal to the lines as stored: the dots doubled for transport are removed again and no line
    // ends are left.
    EXPECT_EQ(Pop.FullResult, First);
    EXPECT_FALSE(Pop.Retr(7));
    EXPECT_EQ(Pop.ResultString.compare(0, 4, "-ERR"), 0);
    ASSERT_TRUE(Pop.Dele(1));
    // POP3 carries out deletions at QUIT, so the next session sees the result only after a proper
    // logout.
    ASSERT_TRUE(Pop.Logout());
  }
  TPop3Client Pop;
  Setup(Pop, "TOVAN_POP3S_PORT", true, false, "dave");
  ASSERT_TRUE(Pop.Login());
  ASSERT_TRUE(Pop.Uidl(0));
  // The remaining message moves up from number 2 to 1 but keeps its unique id.
  EXPECT_EQ(Pop.FullResult, std::vector<std::string>{"1 " + SecondUid});
  int Count = 0;
  int64_t Size = 0;
  ASSERT_TRUE(Pop.Stat(Count, Size));
  EXPECT_EQ(Count, 1);
  Pop.Logout();
}

TEST_F(MailServers, SmtpDeliversOverStartTlsAndImplicitTls) {
  struct { const char* Port; bool Full, Auto; const char* To; } Cases[] = {
      {"TOVAN_SUBMISSION_PORT", false, true, "bob"}, {"TOVAN_SMTPS_PORT", true, false, "carol"}};
  for (const auto& C : Cases) {
    const auto Message = SampleMessage(std::string("sent to ") + C.To);
    TSmtpClient Smtp;
    Setup(Smtp, C.Port, C.Full, C.Auto, "alice");
    ASSERT_TRUE(Smtp.Login()) << Smtp.ResultString << Smtp.Sock().LastErrorText();
    EXPECT_TRUE(Smtp.HasExtension("SIZE"));
    ASSERT_TRUE(Smtp.MailFrom("alice@tovan.test", static_cast<int64_t>(Joined(Message, "\r\n").size())))
        << Smtp.ResultString;
    ASSERT_TRUE(Smtp.MailTo(std::string(C.To) + "@tovan.test")) << Smtp.ResultString;
    ASSERT_TRUE(Smtp.MailData(Message)) << Smtp.ResultString;
    EXPECT_EQ(Smtp.ResultString.compare(0, 3, "250"), 0);
    EXPECT_TRUE(Smtp.Logout());

    // Delivery goes through Postfix's queue; give it a few seconds.
    TImapClient Imap;
    Setup(Imap, "TOVAN_IMAPS_PORT", true, false, C.To);
    ASSERT_TRUE(Imap.Login());
    bool Arrived = false;
    // Up to 100 tries with 100 ms between them, so about ten seconds; the folder is selected again
    // each time for a fresh count.
    for (int I = 0; I < 100 && !Arrived; ++I) {
      ASSERT_TRUE(Imap.SelectFolder("INBOX"));
      Arrived = Imap.SelectedCount > 0;
      if (!Arrived) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(Arrived) << C.To;
    const std::string Raw = FetchRaw(Imap, "1");
    // Postfix adds trace headers, Date and Message-Id; our header lines and the body arrive as sent.
    const size_t BodyAt = Raw.find("\r\n\r\n");
    // Must stop here: npos + 4 wraps round to 3, and the body comparison would start inside the
    // headers.
    ASSERT_NE(BodyAt, std::string::npos) << Raw;
    const std::vector<std::string> Body(Message.begin() + 7, Message.end());
    EXPECT_EQ(Raw.substr(BodyAt + 4), Joined(Body, "\r\n"));
    for (size_t I = 0; I < 6; ++I) EXPECT_NE(Raw.find(Message[I] + "\r\n"), std::string::npos) << Message[I];
    Imap.Logout();
  }
}

TEST_F(MailServers, SmtpSendsSizeAndReportsRefusals) {
  TSmtpClient Smtp;
  Setup(Smtp, "TOVAN_SMTPS_PORT", true, false, "alice");
  ASSERT_TRUE(Smtp.Login());
  // 2^40 bytes is far over the server's limit, so the declared size alone gets the refusal, before
  // any data is sent.
  EXPECT_FALSE(Smtp.MailFrom("alice@tovan.test", int64_t(1) << 40));
  EXPECT_EQ(Smtp.ResultCode, 552) << Smtp.ResultString;
  // Sent as it stands, the CRLF would make two RCPT commands, one for bob and one for carol. No
  // sender was accepted above, so a false result could also be the server's own refusal; the
  // closed connection below shows that the client stopped it.
  EXPECT_FALSE(Smtp.MailTo("bob@tovan.test>\r\nRCPT TO:<carol@tovan.test"));
  EXPECT_FALSE(Smtp.Sock().Connected()) << "a recipient that could inject a command ends the session";
}
