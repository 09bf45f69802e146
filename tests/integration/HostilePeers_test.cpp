// HostilePeers_test.cpp — the clients against a scripted server that withholds STARTTLS, sends
// PREAUTH, announces absurd literals, drops the line or says nothing at all.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>

#include "FakeServer.h"
#include "TestSupport.h"
#include "platform/net/ImapClient.h"
#include "platform/net/Pop3Client.h"
#include "platform/net/SmtpClient.h"

namespace {

// Runs the IMAP, POP3 and SMTP clients against scripted loopback peers and checks the result, the
// error left on the socket and, in many tests, the lines the peer recorded. A test writes the
// server's steps, lets Point aim the client at the server's port, makes the call and compares. An
// Expect step takes one client line, so a client that sends its commands in another number or
// order shifts the rest of the script. Where a client sits in an inner block, it is gone before
// Join waits for the script to end. The 3000 ms time-out lies below the server's own bound of 10
// s, so the client gives up first.
template <class T>
void Point(T& C, TFakeServer& Server, bool AutoTls = false) {
  C.TargetHost = "127.0.0.1";
  C.TargetPort = Server.Port();
  C.UserName = "alice";
  C.Password = "secret-pw";
  C.AutoTls = AutoTls;
  C.Timeout = 3000;
}

// A server that greets with PREAUTH and answers CAPABILITY: a logged-in session at once.
std::vector<TFakeStep> PreAuthSession(std::vector<TFakeStep> Then) {
  // The CAPABILITY request uses up tag T0001, so the first command a test sends after Login
  // carries T0002. Then supplies the steps from that command on.
  std::vector<TFakeStep> Script = {Send("* PREAUTH ready\r\n"), Expect(),
                                   Send("* CAPABILITY IMAP4rev1\r\n$TAG OK done\r\n")};
  Script.insert(Script.end(), Then.begin(), Then.end());
  return Script;
}

double SecondsSince(std::chrono::steady_clock::time_point Start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

}  // namespace

TEST(HostilePeers, StartTlsWithheldOrRefusedEndsLoginBeforeCredentials) {
  // Both scripts end in an Expect with no answer: should the client go on after the missing
  // upgrade, its next line is recorded and the checks below see it. If it closes instead, the read
  // fails and the script ends.
  struct {
    const char* Name;
    std::vector<TFakeStep> Script;
  } Cases[] = {
      {"not offered",
       {Send("* OK ready\r\n"), Expect(), Send("* CAPABILITY IMAP4rev1 AUTH=PLAIN\r\n$TAG OK done\r\n"), Expect()}},
      {"refused",
       {Send("* OK ready\r\n"), Expect(), Send("* CAPABILITY IMAP4rev1 STARTTLS\r\n$TAG OK done\r\n"), Expect(),
        Send("$TAG NO not today\r\n"), Expect()}},
  };
  for (auto& C : Cases) {
    TFakeServer Server(C.Script);
    {
      TImapClient Imap;
      Point(Imap, Server, true);
      EXPECT_FALSE(Imap.Login()) << C.Name;
      EXPECT_NE(Imap.Sock().LastErrorText().find("STARTTLS"), std::string::npos) << Imap.Sock().LastErrorText();
      EXPECT_FALSE(Imap.Sock().Connected());
    }
    // The checks for absent text mean something only once the script has ended; before that a line
    // could still be on its way.
    Server.Join();
    EXPECT_FALSE(Server.ReceivedContains("secret-pw")) << C.Name;
    EXPECT_FALSE(Server.ReceivedContains("LOGIN")) << C.Name;
  }
}

TEST(HostilePeers, Pop3AndSmtpNeverGoOnWithoutTheUpgrade) {
  // The first client line is met with -ERR, and the last Expect would catch a USER sent in spite
  // of it.
  TFakeServer Pop3Server({Send("+OK ready\r\n"), Expect(), Send("-ERR no STLS here\r\n"), Expect()});
  {
    TPop3Client Pop;
    Point(Pop, Pop3Server, true);
    EXPECT_FALSE(Pop.Login());
    EXPECT_NE(Pop.Sock().LastErrorText().find("STLS"), std::string::npos);
  }
  Pop3Server.Join();
  EXPECT_FALSE(Pop3Server.ReceivedContains("secret-pw"));
  EXPECT_FALSE(Pop3Server.ReceivedContains("USER"));

  // In an SMTP reply "250-" announces a further line and "250 " is the last one, so this is a
  // complete EHLO answer that lists no STARTTLS.
  TFakeServer SmtpServer({Send("220 ready\r\n"), Expect(), Send("250-hello\r\n250 AUTH PLAIN LOGIN\r\n"), Expect()});
  {
    TSmtpClient Smtp;
    Point(Smtp, SmtpServer, true);
    EXPECT_FALSE(Smtp.Login());
    EXPECT_NE(Smtp.Sock().LastErrorText().find("STARTTLS"), std::string::npos);
  }
  SmtpServer.Join();
  EXPECT_FALSE(SmtpServer.ReceivedContains("AUTH"));
}

TEST(HostilePeers, PreAuthIsRefusedWhereTheConnectionWasToBeUpgraded) {
  {
    // STARTTLS is allowed only before authentication. A PREAUTH greeting skips that state, so the
    // upgrade the caller asked for can no longer take place.
    TFakeServer Server({Send("* PREAUTH welcome\r\n"), Hold()});
    TImapClient Imap;
    Point(Imap, Server, true);
    EXPECT_FALSE(Imap.Login());
    EXPECT_NE(Imap.Sock().LastErrorText().find("PREAUTH"), std::string::npos);
  }
  TFakeServer Server(PreAuthSession({Expect(), Send("$TAG OK bye\r\n")}));
  TImapClient Imap;
  Point(Imap, Server, false);
  EXPECT_TRUE(Imap.Login()) << "without an upgrade asked for, PREAUTH is a normal start";
  EXPECT_TRUE(Imap.LoggedIn());
  EXPECT_TRUE(Imap.Logout());
}

TEST(HostilePeers, LiteralAnnouncementsAndLinesAreCapped) {
  {
    // The peer announces about 10^12 bytes and then goes silent. A client that waited for them
    // would run into its 3 s time-out, so an end within 1 s shows that the announced number alone
    // was refused.
    TFakeServer Server(PreAuthSession({Expect(), Send("* 1 FETCH (BODY[] {999999999999}\r\n"), Hold()}));
    TImapClient Imap;
    Point(Imap, Server);
    ASSERT_TRUE(Imap.Login());
    auto Start = std::chrono::steady_clock::now();
    EXPECT_EQ(Imap.Command("FETCH 1 BODY[]"), "");
    EXPECT_LT(SecondsSince(Start), 1.0);
    EXPECT_EQ(Imap.Sock().LastError(), seTooLarge);
    EXPECT_NE(Imap.Sock().LastErrorText().find("999999999999"), std::string::npos);
  }
  // The line carries 5000 filler bytes against the limit of 1000 set below, while the greeting and
  // the CAPABILITY answer fit well within it, so Login still succeeds.
  TFakeServer Server(PreAuthSession({Expect(), Send("* 1 FETCH (FLAGS (" + std::string(5000, 'x') + "))\r\n"), Hold()}));
  TImapClient Imap;
  Point(Imap, Server);
  Imap.MaxLineLength = 1000;
  ASSERT_TRUE(Imap.Login());
  EXPECT_EQ(Imap.Command("FETCH 1 FLAGS"), "");
  EXPECT_EQ(Imap.Sock().LastError(), seLineTooLong);
}

TEST(HostilePeers, ConnectionDroppedMidLiteralIsAnError) {
  // 100 bytes are announced and 10 arrive before the close. The partial literal must not show up
  // as a result.
  TFakeServer Server(PreAuthSession({Expect(), Send("* 1 FETCH (BODY[] {100}\r\n0123456789"), CloseConnection()}));
  TImapClient Imap;
  Point(Imap, Server);
  ASSERT_TRUE(Imap.Login());
  EXPECT_EQ(Imap.Command("FETCH 1 BODY[]"), "");
  EXPECT_EQ(Imap.ResultString, "");
  EXPECT_EQ(Imap.Sock().LastError(), seClosed);
  EXPECT_NE(Imap.Sock().LastErrorText().find("literal"), std::string::npos) << Imap.Sock().LastErrorText();

  // The first two client lines are the login and the third is RETR. The message breaks off without
  // the line holding a single dot that ends a POP3 answer, so FullResult has to stay empty.
  TFakeServer PopServer({Send("+OK\r\n"), Expect(), Send("+OK\r\n"), Expect(), Send("+OK\r\n"), Expect(),
                         Send("+OK 120 octets\r\nSubject: cut\r\n\r\nhalf a mess"), CloseConnection()});
  TPop3Client Pop;
  Point(Pop, PopServer);
  ASSERT_TRUE(Pop.Login());
  EXPECT_FALSE(Pop.Retr(1));
  EXPECT_TRUE(Pop.FullResult.empty());
}

TEST(HostilePeers, UntaggedDataIsKeptAndNeverTakenForTheTaggedAnswer) {
  // The literal holds a line that looks like our tagged answer; an unsolicited EXISTS arrives
  // between two commands.
  TFakeServer Server(PreAuthSession({Send("* 4 EXISTS\r\n"), Expect(),
                                     Send("* 5 RECENT\r\n* 1 FETCH (UID 7 BODY[] {15}\r\n$TAG OK fake\r\n)\r\n"
                                          "* 6 EXISTS\r\n$TAG OK done\r\n"),
                                     Expect(), Send("$TAG OK bye\r\n")}));
  TImapClient Imap;
  Point(Imap, Server);
  ASSERT_TRUE(Imap.Login());
  // The EXISTS line was sent right after the CAPABILITY answer, before this command; it is
  // expected at the front of this command's result.
  ASSERT_EQ(Imap.Command("UID FETCH 7 BODY[]"), "OK");
  // The literal states 15 bytes, the length of "T0002 OK fake\r\n" once $TAG is filled in:
  // 5+1+2+1+4+2. It forms one entry and keeps its line break, while the entries for ordinary lines
  // have none.
  const std::vector<std::string> Want = {"* 4 EXISTS", "* 5 RECENT", "* 1 FETCH (UID 7 BODY[] {15}",
                                         "T0002 OK fake\r\n", ")", "* 6 EXISTS", "T0002 OK done"};
  EXPECT_EQ(Imap.FullResult, Want);
  EXPECT_EQ(Imap.ResultString, "T0002 OK done");
  EXPECT_TRUE(Imap.Logout());
}

// The script spells out T0002 for the login answer, because the last line received by then is the
// password literal. That line has no space, so $TAG would stand for the whole of it.
TEST(HostilePeers, SynchronisingLiteralsWaitForTheContinuation) {
  // No LITERAL+: the password with 8-bit bytes goes as a literal after "+".
  TFakeServer Server({Send("* OK ready\r\n"), Expect(), Send("* CAPABILITY IMAP4rev1\r\n$TAG OK done\r\n"),
                      Expect(), Send("+ go ahead\r\n"), Expect(), Send("T0002 OK logged in\r\n"), Expect(),
                      Send("* CAPABILITY IMAP4rev1\r\n$TAG OK done\r\n"), Hold()});
  {
    TImapClient Imap;
    Point(Imap, Server);
    Imap.Password = "p\xc3\xa4ss";
    ASSERT_TRUE(Imap.Login()) << Imap.Sock().LastErrorText();
  }
  Server.Join();
  auto Got = Server.Received();
  // At least three, since a CAPABILITY request after the login is recorded as well.
  ASSERT_GE(Got.size(), 3u);
  // The two characters outside ASCII are the bytes C3 A4, so the password counts 5 bytes: p, C3,
  // A4, s, s.
  EXPECT_EQ(Got[1], "T0002 LOGIN \"alice\" {5}\r\n");
  EXPECT_EQ(Got[2], "p\xc3\xa4ss\r\n");
}

TEST(HostilePeers, SilentServerHitsTheTimeOut) {
  // Two values show that the setting is what counts. For 500 ms the accepted span is 0.45 to 1.5
  // s, for 1500 ms it is 1.45 to 2.5 s; a fixed wait would hardly fit both.
  for (int TimeoutMs : {500, 1500}) {
    TFakeServer Server({Hold()});
    TImapClient Imap;
    Point(Imap, Server);
    Imap.Timeout = TimeoutMs;
    auto Start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Imap.Login());
    double Took = SecondsSince(Start);
    EXPECT_GE(Took, TimeoutMs / 1000.0 - 0.05);
    EXPECT_LT(Took, TimeoutMs / 1000.0 + 1.0);
    EXPECT_EQ(Imap.Sock().LastError(), ETIMEDOUT) << Imap.Sock().LastErrorText();
  }
}

TEST(HostilePeers, CommandsCannotCarryLineBreaks) {
  TFakeServer Server(PreAuthSession({Hold()}));
  TImapClient Imap;
  Point(Imap, Server);
  ASSERT_TRUE(Imap.Login());
  // Sent as it stands, the text after the line break would reach the server as a second command.
  // The expected outcome is an empty answer and a closed connection.
  EXPECT_EQ(Imap.Command("NOOP\r\nT9 DELETE INBOX"), "");
  EXPECT_FALSE(Imap.Sock().Connected());
  // Imap is still alive here, but its connection is closed, and that ends the Hold step.
  Server.Join();
  EXPECT_FALSE(Server.ReceivedContains("DELETE"));
}

TEST(HostilePeers, RefusedPortReportsTheSocketError) {
  int Port;
  {
    // Used only to obtain a port number that was free a moment ago. The destructor ends the wait
    // for a client within one slice of 100 ms and closes the listening socket, so the connect
    // below is refused.
    TFakeServer Closed({});
    Port = std::stoi(Closed.Port());
  }  // nobody listens there now
  TSmtpClient Smtp;
  Smtp.TargetHost = "127.0.0.1";
  Smtp.TargetPort = std::to_string(Port);
  Smtp.Timeout = 2000;
  EXPECT_FALSE(Smtp.Login());
  EXPECT_EQ(Smtp.Sock().LastError(), ECONNREFUSED) << Smtp.Sock().LastErrorText();
}

TEST(HostilePeers, SaslPlainWhereThePlainLoginIsNotAllowed) {
  // SASL PLAIN joins an empty authorisation identity, the user name and the password with NUL
  // bytes, here 1+5+1+9 = 16 bytes, which makes 24 characters of base64.
  const std::string Token = "AGHbvVCaYHDpQ1RcbM5qgh==";  // "\0alice\0secret-pw"
  {  // IMAP with LOGINDISABLED, without SASL-IR: AUTHENTICATE PLAIN, then the token after "+"
    // T0002 is written out since the last line received is the token, which has no space and would
    // make a useless $TAG.
    TFakeServer Server({Send("* OK ready\r\n"), Expect(),
                        Send("* CAPABILITY IMAP4rev1 LOGINDISABLED AUTH=PLAIN\r\n$TAG OK done\r\n"), Expect(),
                        Send("+ \r\n"), Expect(), Send("T0002 OK [CAPABILITY IMAP4rev1 IDLE] in\r\n"), Hold()});
    {
      TImapClient Imap;
      Point(Imap, Server);
      ASSERT_TRUE(Imap.Login()) << Imap.Sock().LastErrorText();
      EXPECT_TRUE(Imap.HasCapability("IDLE")) << "the capabilities of the tagged OK are taken";
    }
    Server.Join();
    auto Got = Server.Received();
    ASSERT_EQ(Got.size(), 3u);
    EXPECT_EQ(Got[1], "T0002 AUTHENTICATE PLAIN\r\n");
    EXPECT_EQ(Got[2], Token + "\r\n");
  }
  {  // POP3 that refuses USER: AUTH PLAIN with the initial response
    TFakeServer Server({Send("+OK ready\r\n"), Expect(), Send("-ERR USER not allowed\r\n"), Expect(),
                        Send("+OK welcome\r\n"), Hold()});
    {
      TPop3Client Pop;
      Point(Pop, Server);
      ASSERT_TRUE(Pop.Login()) << Pop.ResultString;
    }
    Server.Join();
    auto Got = Server.Received();
    ASSERT_EQ(Got.size(), 2u);
    // Unlike in the IMAP exchange above, the token travels on the command line itself, so no
    // further round trip is needed.
    EXPECT_EQ(Got[1], "AUTH PLAIN " + Token + "\r\n");
  }
  {  // SMTP offering only AUTH LOGIN
    // With AUTH LOGIN the user name and the password go out as two separate base64 lines, each
    // after its own 334 prompt.
    TFakeServer Server({Send("220 ready\r\n"), Expect(), Send("250-hello\r\n250 AUTH LOGIN\r\n"), Expect(),
                        Send("334 VXNlcm5hbWU6\r\n"), Expect(), Send("334 UGFzc3dvcmQ6\r\n"), Expect(),
                        Send("235 ok\r\n"), Hold()});
    {
      TSmtpClient Smtp;
      Point(Smtp, Server);
      ASSERT_TRUE(Smtp.Login()) << Smtp.ResultString;
    }
    Server.Join();
    auto Got = Server.Received();
    ASSERT_EQ(Got.size(), 4u);
    EXPECT_EQ(Got[0].compare(0, 5, "EHLO "), 0);
    EXPECT_EQ(Got[1], "AUTH LOGIN\r\n");
    EXPECT_EQ(Got[2], "YWxpY2U=\r\n");
    EXPECT_EQ(Got[3], "c2VjcmV0LXB3\r\n");
  }
}

TEST(HostilePeers, UploadRefusedInsteadOfContinuationEndsTheCommand) {
  TFakeServer Server(PreAuthSession({Expect(), Send("$TAG NO [TOOBIG] too large\r\n"), Expect(),
                                     Send("$TAG OK bye\r\n")}));
  TImapClient Imap;
  Point(Imap, Server);
  ASSERT_TRUE(Imap.Login());
  // APPEND announces the message as a literal and must wait for "+". The tagged NO comes in its
  // place, so sending the text anyway would make the server read message lines as commands.
  EXPECT_EQ(Imap.UploadCommand("APPEND INBOX", {"Subject: x", "", "body"}), "NO");
  EXPECT_EQ(Imap.ResultString, "T0002 NO [TOOBIG] too large");
  EXPECT_TRUE(Imap.Logout()) << "the session goes on after a refused upload";
  Server.Join();
  EXPECT_FALSE(Server.ReceivedContains("body"));
}

TEST(HostilePeers, PlainTextSentBeforeTheTlsHandshakeIsDropped) {
  // A man in the middle appends a forged answer to the client's first command after the
  // upgrade, hoping it is read as if it had come through TLS.
  TTempDir Certs;
  MakeTestCertificates(Certs.Path());
  // OpenSSL takes its default trusted certificates from this variable, so it is set before the
  // client connects and removed afterwards to keep the test CA out of later tests.
  setenv("SSL_CERT_FILE", Certs.File("ca.pem").c_str(), 1);
  // The forged lines share one Send with the tagged OK, so they can already lie in the client's
  // buffer when the handshake starts.
  TFakeServer Server({Send("* OK ready\r\n"), Expect(), Send("* CAPABILITY IMAP4rev1 STARTTLS\r\n$TAG OK done\r\n"),
                      Expect(),
                      Send("$TAG OK begin TLS\r\n* CAPABILITY IMAP4rev1 LOGINDISABLED AUTH=PLAIN\r\nT0003 OK forged\r\n"),
                      StartTls(Certs.Path()), Expect(), Send("* CAPABILITY IMAP4rev1\r\n$TAG OK done\r\n"),
                      Expect(), Send("$TAG OK [CAPABILITY IMAP4rev1 IDLE] in\r\n"), Hold()});
  {
    TImapClient Imap;
    Point(Imap, Server, true);
    // The test certificate is made out to "localhost", so the address set by Point would not match
    // it.
    Imap.TargetHost = "localhost";
    ASSERT_TRUE(Imap.Login()) << Imap.Sock().LastErrorText();
    EXPECT_TRUE(Imap.Sock().IsTls());
  }
  unsetenv("SSL_CERT_FILE");
  Server.Join();
  auto Got = Server.Received();
  ASSERT_EQ(Got.size(), 4u);
  EXPECT_EQ(Got[2], "T0003 CAPABILITY\r\n");
  // T0001 was CAPABILITY and T0002 STARTTLS; T0003 asks for the capabilities anew. Had the forged
  // LOGINDISABLED been believed, AUTHENTICATE PLAIN would be expected here in place of LOGIN.
  EXPECT_EQ(Got[3].compare(0, 12, "T0004 LOGIN "), 0) << Got[3];
}

TEST(HostilePeers, AnAnswerPastItsBoundEndsTheConnection) {
  // An EXISTS storm, and a flood of literals nobody asked for, before the tagged line.
  std::string Storm, Literals;
  for (int I = 0; I < 40000; ++I) Storm += "* " + std::to_string(I) + " EXISTS\r\n";
  // One entry is 26 + 4096 + 3 = 4125 bytes, so 300 make 1,237,500, above the 1,048,576 set below.
  // The storm is smaller, 628,890 bytes, so that case needs a bound other than a plain count of
  // its bytes.
  for (int I = 0; I < 300; ++I) Literals += "* 1 FETCH (BODY[] {4096}\r\n" + std::string(4096, 'x') + ")\r\n";
  for (const std::string& Flood : {Storm, Literals}) {
    TFakeServer Server(PreAuthSession({Expect(), Send(Flood + "$TAG OK done\r\n"), Hold()}));
    TImapClient Imap;
    Point(Imap, Server);
    ASSERT_TRUE(Imap.Login());
    // Set after Login, so it is the NOOP answer that is measured against it.
    Imap.ResponseByteLimit = 1 << 20;
    EXPECT_EQ(Imap.Command("NOOP"), "");
    EXPECT_EQ(Imap.Sock().LastError(), seTooLarge) << Imap.Sock().LastErrorText();
    EXPECT_FALSE(Imap.Sock().Connected());
  }
  std::string Ehlo = "250-hello\r\n";
  // With the hello line and the closing "250 end" the reply has MaxReplyLines + 2 lines. They are
  // short, so it is their number that goes past the bound.
  for (size_t I = 0; I < TSmtpClient::MaxReplyLines; ++I) Ehlo += "250-X" + std::to_string(I) + "\r\n";
  TFakeServer Smtp({Send("220 ready\r\n"), Expect(), Send(Ehlo + "250 end\r\n"), Hold()});
  TSmtpClient C;
  Point(C, Smtp);
  C.UserName.clear();
  EXPECT_FALSE(C.Login());
  EXPECT_EQ(C.Sock().LastError(), seTooLarge) << C.Sock().LastErrorText();
}
