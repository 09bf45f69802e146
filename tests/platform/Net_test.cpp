// Net_test.cpp — the protocol clients' text rules: IMAP quoting and literal sizes, POP3
// dot-unstuffing, SMTP dot-stuffing and address checks.
#include <gtest/gtest.h>

#include <memory>

#include "platform/net/ImapClient.h"
#include "platform/net/Pop3Client.h"
#include "platform/net/SmtpClient.h"

TEST(ImapText, QuotedOrLiteral) {
  struct { std::string In, Want; } Cases[] = {
      {"INBOX", "\"INBOX\""},
      {"Say \"hi\"", "\"Say \\\"hi\\\"\""},
      {"back\\slash", "\"back\\\\slash\""},
      {"", "\"\""},
      {"line\r\nbreak", ""},        // a literal, never a second command line
      {std::string("nul\0x", 5), ""},
      {"caf\xc3\xa9", ""},          // 8-bit bytes go as a literal
  };
  for (const auto& C : Cases) EXPECT_EQ(TImapClient::QuotedOrEmpty(C.In), C.Want) << C.In;
}

TEST(ImapText, LiteralSize) {
  struct { const char* Line; int64_t Want; } Cases[] = {
      {"* 1 FETCH (BODY[] {42}", 42},
      {"* LIST () \"/\" {5+}", 5},
      {"* 1 FETCH (BODY[] {0}", 0},
      {"* OK {no number}", -1},
      {"* OK }", -1},
      {"* OK {}", -1},
      {"* OK {12} trailing", -1},
      {"* 1 FETCH (BODY[] {-5}", -1},
      {"* 1 FETCH (BODY[] {99999999999999999999999}", INT64_MAX},
  };
  for (const auto& C : Cases) EXPECT_EQ(TImapClient::LiteralSize(C.Line), C.Want) << C.Line;
}

TEST(Pop3Text, Unstuff) {
  struct { const char* In; const char* Want; } Cases[] = {
      {"..", "."}, {"..leading", ".leading"}, {"...", ".."}, {".", "."}, {"plain", "plain"}, {"", ""}};
  for (const auto& C : Cases) EXPECT_EQ(TPop3Client::Unstuff(C.In), C.Want) << C.In;
}

TEST(Pop3Text, StatFiguresMustBeWholeNumbersThatFit) {
  struct { const char* Answer; bool Ok; int Count; int64_t Size; } Cases[] = {
      {"+OK 3 120", true, 3, 120},
      {"+OK 0 0", true, 0, 0},
      {"+OK 2 320 messages follow", true, 2, 320},
      {"+OK 2147483647 9223372036854775807", true, INT32_MAX, INT64_MAX},
      {"+OK 2147483648 10", false, 0, 0},     // more messages than an int holds
      {"+OK 4294967299 10", false, 0, 0},     // wraps to 3 through a 32-bit read
      {"+OK -1 10", false, 0, 0},
      {"+OK 3 -5", false, 0, 0},
      {"+OK 3 99999999999999999999", false, 0, 0},
      {"+OK 3", false, 0, 0},
      {"+OK 3x 5", false, 0, 0},
      {"+OK  3 5", false, 0, 0},
      {"-ERR 3 5", false, 0, 0},
  };
  for (const auto& C : Cases) {
    // Through the client, as the server's answer arrives in pieces of 2 bytes.
    TPop3Client Pop;
    auto Peer = std::make_shared<TBufferPeer>(std::string(C.Answer) + "\r\n", 2);
    Pop.Sock().UsePeer(Peer);
    ASSERT_TRUE(Pop.Sock().Connect("", ""));
    int Count = -7;
    int64_t Size = -7;
    EXPECT_EQ(Pop.Stat(Count, Size), C.Ok) << C.Answer;
    EXPECT_EQ(Peer->Sent, "STAT\r\n");
    if (C.Ok) {
      EXPECT_EQ(Count, C.Count) << C.Answer;
      EXPECT_EQ(Size, C.Size) << C.Answer;
    }
  }
}

TEST(ScriptedPeer, AnswersReadTheSameInAnyPieceSize) {
  const std::string Answer = "* 1 FETCH (UID 7 BODY[] {11}\r\nline\r\nline2)\r\nT0001 OK done\r\n";
  for (size_t Chunk : {1, 2, 3, 7, 4096}) {
    TImapClient C;
    auto Peer = std::make_shared<TBufferPeer>(Answer, Chunk);
    C.Sock().UsePeer(Peer);
    ASSERT_TRUE(C.Sock().Connect("", ""));
    EXPECT_EQ(C.Command("UID FETCH 7 BODY[]"), "OK") << Chunk;
    EXPECT_EQ(C.FullResult, (std::vector<std::string>{"* 1 FETCH (UID 7 BODY[] {11}", "line\r\nline2", ")",
                                                      "T0001 OK done"}))
        << Chunk;
    EXPECT_EQ(Peer->Sent, "T0001 UID FETCH 7 BODY[]\r\n");
  }
}

TEST(ScriptedPeer, BytesSentBeforeTheHandshakeAreNeverRead) {
  // A man in the middle appends a line of his own to the server's go-ahead for STLS.
  TPop3Client C;
  C.AutoTls = true;
  C.UserName = "u";
  C.Password = "p";
  C.Sock().UsePeer(std::make_shared<TBufferPeer>(std::string("+OK ready\r\n+OK go ahead\r\n-ERR injected\r\n") +
                                                 TBufferPeer::TlsMark + "+OK\r\n+OK logged in\r\n"));
  ASSERT_TRUE(C.Login()) << C.Sock().LastErrorText();
  EXPECT_TRUE(C.Sock().IsTls());
  EXPECT_EQ(C.ResultString, "+OK logged in");
}

TEST(SmtpText, DataBodyStuffsDotsAndSplitsBareLineBreaks) {
  EXPECT_EQ(TSmtpClient::DataBody({"Subject: x", "", ".", "..two", "end"}),
            "Subject: x\r\n\r\n..\r\n...two\r\nend\r\n.\r\n");
  // A bare LF or CR inside a line cannot smuggle an end of data past the stuffing.
  EXPECT_EQ(TSmtpClient::DataBody({"a\n.\nb", "c\r.\r\nd"}), "a\r\n..\r\nb\r\nc\r\n..\r\nd\r\n.\r\n");
  EXPECT_EQ(TSmtpClient::DataBody({}), ".\r\n");
}

TEST(SmtpText, SafeAddresses) {
  for (const char* Good : {"alice@tovan.test", "a.b+tag@example.org", ""})
    EXPECT_TRUE(TSmtpClient::IsSafeAddress(Good)) << Good;
  for (const char* Bad : {"a@b>\r\nRCPT TO:<c@d", "a b@c", "<a@b>", "a@b\n"})
    EXPECT_FALSE(TSmtpClient::IsSafeAddress(Bad)) << Bad;
}
