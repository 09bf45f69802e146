// Writing messages: header order and encodings, body structure, attachments, and reading them back.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <map>

#include "TestSupport.h"
#include "platform/sys/Base64.h"
#include "platform/sys/Utf8.h"
#include "uMime.h"

namespace {

// Every line gets a CR LF, the last one too. The result has the raw form ParseRawMail reads, and a
// search for "\r\nTo:" finds a field at the start of any line but the first.
std::string Join(const std::vector<std::string>& L) {
  std::string R;
  for (const auto& S : L) R += S + "\r\n";
  return R;
}

TAccount Sender() {
  TAccount A;
  A.DisplayName = "Ann de Vries";
  A.Email = "ann@example.org";
  return A;
}

// Leaves out Cc, In-Reply-To and References and passes priority 3 and no read receipt. The
// generated Message-ID ends in a local, so a test that checks it calls BuildMessage directly.
std::vector<std::string> Build(const std::string& To, const std::string& Subject, const std::string& Text,
                               const std::string& Html = "", const TAttachmentArray& Atts = {},
                               const TAttachmentArray& Inline = {}, const std::vector<std::string>* Files = nullptr) {
  std::string Id;
  return BuildMessage(Sender(), To, "", Subject, Text, Html, Files, Atts, "", "", 3, false, Id, Inline);
}

std::vector<std::string> HeaderLines(const std::vector<std::string>& L) {
  std::vector<std::string> H;
  for (const auto& S : L) {
    if (S.empty()) break;
    H.push_back(S);
  }
  return H;
}

// A character of 0x80 or higher takes at least two bytes in UTF-8, so such a value with length 1
// is taken as a byte that did not decode.
bool AllValidUtf8(const std::string& S) {
  for (size_t I = 0; I < S.size();) {
    size_t Len = 1;
    const char32_t C = DecodeUtf8(S, I, Len);
    if (Len == 1 && C >= 0x80) return false;
    I += Len;
  }
  return true;
}

}  // namespace

// Cc, Reply-To, Organization, both reply references, priority 1 and the receipt flag are all set,
// so that the optional headers appear and the full order can be checked.
TEST(BuildMessage, PlainMessageHeaderOrderAndSingleTextPart) {
  std::string Id;
  TAccount A = Sender();
  A.ReplyTo = "replies@example.org";
  A.Organization = "Vries & Zn";
  const auto L = BuildMessage(A, "bob@example.org", "cc@example.org", "Hallo", "Tekst", "", nullptr, {}, "<p@x>",
                              "<r@x> <p@x>", 1, true, Id, {});
  const auto H = HeaderLines(L);
  const std::vector<std::string> Names = {"From",     "To",          "Cc",         "Subject",
                                          "Date",     "Message-ID",  "Reply-To",   "Organization",
                                          "In-Reply-To", "References", "Disposition-Notification-To",
                                          "X-Priority", "Importance", "X-Mailer",  "MIME-Version",
                                          "Content-Type", "Content-Transfer-Encoding"};
  ASSERT_EQ(H.size(), Names.size());
  for (size_t I = 0; I < Names.size(); ++I) EXPECT_EQ(H[I].substr(0, H[I].find(':')), Names[I]) << H[I];
  EXPECT_EQ(H[0], "From: \"Ann de Vries\" <ann@example.org>");
  EXPECT_EQ(H[11], "X-Priority: 1 (Highest)");
  EXPECT_EQ(H[12], "Importance: high");
  EXPECT_EQ(H[13], "X-Mailer: Tovan Mail 1.0");
  EXPECT_EQ(H[15], "Content-Type: text/plain; charset=\"UTF-8\"");
  EXPECT_EQ(H[16], "Content-Transfer-Encoding: quoted-printable");
  EXPECT_EQ(L[H.size() + 1], "Tekst");
  EXPECT_EQ(Join(L).find("multipart"), std::string::npos);
  // "<" yyyymmddhhnnsszzz "." 8 hex digits "@" domain ">"
  ASSERT_EQ(Id.size(), 1 + 17 + 1 + 8 + 1 + 11 + 1);
  EXPECT_EQ(Id.substr(Id.size() - 13), "@example.org>");
  EXPECT_EQ(H[5], "Message-ID: " + Id);
}

// A Message-ID needs a domain: without an "@" the sender's whole address serves as one, and with
// an empty address tovanmail.local does.
TEST(BuildMessage, ReplyToSameAsSenderAndNormalPriorityLeaveNoHeader) {
  std::string Id;
  TAccount A = Sender();
  A.ReplyTo = "ANN@example.org";
  A.Email = "no-at-sign";
  const std::string All = Join(BuildMessage(A, "", "", "", "", "", nullptr, {}, "", "", 3, false, Id, {}));
  // The leading line break keeps "Reply-To:" from matching.
  EXPECT_EQ(All.find("\r\nTo:"), std::string::npos);
  EXPECT_EQ(All.find("X-Priority"), std::string::npos);
  EXPECT_NE(All.find("\r\nReply-To:"), std::string::npos);  // differs from "no-at-sign"
  EXPECT_NE(All.find("\r\nSubject: \r\n"), std::string::npos);
  EXPECT_NE(Id.find("@no-at-sign>"), std::string::npos);
  A.Email = "";
  BuildMessage(A, "", "", "", "", "", nullptr, {}, "", "", 5, false, Id, {});
  EXPECT_NE(Id.find("@tovanmail.local>"), std::string::npos);
}

TEST(QPEncode, LineLengthsDotsAndTrailingBlanks) {
  // A full line holds 75 characters plus the "=" of the soft break, so 100 x's split into 75 and
  // 25. A dot at the start of a line becomes =2E because SMTP gives a leading dot a special
  // meaning, and a blank or tab at the end is escaped because transport may strip it. Line ends
  // come out as CR LF, and a lone CR is dropped.
  struct {
    std::string In;
    std::string Want;
  } Cases[] = {
      {std::string(100, 'x'), std::string(75, 'x') + "=\r\n" + std::string(25, 'x')},
      {".", "=2E"},
      {"a\n.b", "a\r\n=2Eb"},
      {"end ", "end=20"},
      {"tab\t", "tab=09"},
      {"a b\r\nc", "a b\r\nc"},
      {"a\rb\n", "a\r\nb"},
      {"caf\xc3\xa9 = 1", "caf=C3=A9 =3D 1"},
      {"", ""},
  };
  for (const auto& C : Cases) EXPECT_EQ(QPEncode(C.In), C.Want) << C.In;
  // A soft break never splits an escape, and a dot after a soft break is escaped too.
  const std::string Q = QPEncode(std::string(74, 'a') + "\xc3\xa9" + std::string(74, 'b') + ".");
  // The last piece has no CR LF, so E is npos there. The second half of the condition still lets
  // that piece in, and the break below leaves before E + 2 would wrap around.
  for (size_t P = 0, E; (E = Q.find("\r\n", P)) != std::string::npos || P < Q.size(); P = E + 2) {
    const std::string Line = Q.substr(P, E == std::string::npos ? std::string::npos : E - P);
    EXPECT_LE(Line.size(), 76u) << Line;
    if (E == std::string::npos) break;
  }
  // After 74 a's the escape =C3 would reach column 77, so the soft break comes first and both
  // escapes start the next line.
  EXPECT_NE(Q.find("=\r\n=C3=A9"), std::string::npos) << Q;
}

TEST(EncWord, AsciiStaysAndUtf8IsCutOnCharacterBoundaries) {
  const std::string Ascii(100, 'a');
  EXPECT_EQ(EncWord(Ascii), Ascii);
  std::string S = "Caf\xc3\xa9 ";
  for (int I = 0; I < 20; ++I) S += "\xe2\x82\xac\xf0\x9f\x98\x80\xc3\xa9";  // euro, emoji, e-acute
  const std::string W = EncWord(S);
  std::string Decoded;
  size_t Words = 0;
  for (size_t P = 0; (P = W.find("=?UTF-8?B?", P)) != std::string::npos; ++Words) {
    const size_t E = W.find("?=", P + 10);
    std::string Chunk;
    ASSERT_TRUE(Base64Decode(W.substr(P + 10, E - P - 10), Chunk));
    EXPECT_TRUE(AllValidUtf8(Chunk)) << "a word starts or ends inside a character";
    // RFC 2047 limits an encoded word to 75 characters. Less 12 for its delimiters, that leaves 60
    // base64 characters or 45 bytes, and keeping a four-byte character whole may cost up to 3 of
    // them, hence 42. S is 6 + 20 * 9 = 186 bytes, so what is left after four such words may be
    // shorter.
    EXPECT_GE(Chunk.size(), Words + 1 < 5 ? 42u : 1u);
    Decoded += Chunk;
    P = E;
  }
  EXPECT_GT(Words, 3u);
  EXPECT_EQ(Decoded, S);
  EXPECT_NE(W.find("?=\r\n =?UTF-8?B?"), std::string::npos);
}

TEST(EncAddrList, NamesQuotesAndFolding) {
  // A semicolon separates entries as a comma does, and empty entries vanish. A name equal to its
  // address is dropped, single quotes around a name give way to double ones, and quotes and
  // backslashes inside it are escaped. A non-ASCII name becomes an encoded word without quotes,
  // since encoded words are not allowed in a quoted string.
  struct {
    const char* In;
    const char* Want;
  } Cases[] = {
      {"bob@example.org, \"Smith, Jan\" <jan@example.org>",
       "bob@example.org,\r\n \"Smith, Jan\" <jan@example.org>"},
      {"jan@x.org <jan@x.org>", "jan@x.org"},
      {"\"boss@corp\" <evil@x.org>", "evil@x.org"},  // a name with "@" is left out
      {"'Piet' <piet@x.org>; ; ", "\"Piet\" <piet@x.org>"},
      {"Jo \"Q\" \\ <jo@x.org>", "\"Jo \\\"Q\\\" \\\\\" <jo@x.org>"},
      {"Zo\xc3\xab <zoe@x.org>", "=?UTF-8?B?Wm/Dqw==?= <zoe@x.org>"},
      {"", ""},
  };
  for (const auto& C : Cases) EXPECT_EQ(EncAddrList(C.In), C.Want) << C.In;
}

TEST(BuildMessage, HtmlWithInlineImagesAndAttachmentNestsRelatedInAlternativeInMixed) {
  TTempDir Dir;
  // The length is given because the data contains a NUL, at which a plain literal would end.
  WriteFile(Dir.File("report.pdf"), std::string("%PDF-1.4\0\xff", 10));
  // vanished.doc is not created; such a file is left out and the message is still built.
  const std::vector<std::string> Files = {Dir.File("report.pdf"), Dir.File("vanished.doc")};
  TAttachmentArray Inline(2);
  Inline[0] = {0, "logo.png", "image/png", "img1@x", std::string("\x89PNG\r\n\x1a\n", 8)};
  // Without a name and a type this image gets the fallbacks "bijlage" and
  // application/octet-stream, checked below.
  Inline[1] = {0, "", "", "img2@x", "GIF89a"};
  TAttachmentArray Mem(1);
  Mem[0] = {0, "Offerte \xc3\xa9t\xc3\xa9.txt", "text/plain", "", "regel\r\n"};
  const std::string Html = "<p>Hoi <img src=\"cid:img1@x\"><img src=\"cid:img2@x\"></p>";
  const auto L = Build("bob@example.org", "Offerte", "Hoi", Html, Mem, Inline, &Files);
  const std::string All = Join(L);
  const size_t Mixed = All.find("multipart/mixed"), Alt = All.find("multipart/alternative"),
               Plain = All.find("text/plain; charset"), Rel = All.find("multipart/related"),
               HtmlPart = All.find("text/html; charset");
  ASSERT_NE(Mixed, std::string::npos);
  EXPECT_LT(Mixed, Alt);
  EXPECT_LT(Alt, Plain);
  EXPECT_LT(Plain, Rel);
  EXPECT_LT(Rel, HtmlPart);
  EXPECT_NE(All.find("type=\"text/html\""), std::string::npos);
  EXPECT_NE(All.find("Content-ID: <img1@x>\r\nContent-Disposition: inline; filename=\"logo.png\""), std::string::npos);
  EXPECT_NE(All.find("Content-Type: application/octet-stream; name=\"bijlage\""), std::string::npos) << All;
  EXPECT_EQ(All.find("vanished"), std::string::npos);
  EXPECT_NE(All.find("This is a multi-part message in MIME format."), std::string::npos);

  TMsgFull M;
  ParseRawMail(All, M);
  EXPECT_EQ(M.Summary.Subject, "Offerte");
  EXPECT_EQ(M.Summary.FromAddr, "ann@example.org");
  EXPECT_EQ(M.Summary.FromName, "Ann de Vries");
  EXPECT_NE(M.BodyHtml.find("cid:img1@x"), std::string::npos);
  EXPECT_TRUE(M.Summary.HasAttach);
  std::map<std::string, std::string> Got;
  for (const auto& A : M.Attachments) Got[A.FileName.empty() ? A.ContentID : A.FileName] = A.Data;
  EXPECT_EQ(Got["report.pdf"], std::string("%PDF-1.4\0\xff", 10));
  EXPECT_EQ(Got["Offerte \xc3\xa9t\xc3\xa9.txt"], "regel\r\n");
  EXPECT_EQ(Got["logo.png"], std::string("\x89PNG\r\n\x1a\n", 8));
}

TEST(BuildMessage, RoundTripOfNonAsciiTextLongLinesAndDots) {
  // These are 94 bytes of UTF-8, too many for one encoded word, so the parser has to join several
  // again.
  const std::string Subject = "Vergadering \xc3\xa9\xc3\xa9n keer \xe2\x82\xac 5 \xf0\x9f\x98\x80 " + std::string(60, 'z');
  const std::string Text = "Regel \xc3\xa9\xc3\xa9n\r\n.\r\n" + std::string(200, 'y') + "\r\neinde ";
  const auto L = Build("\"J\xc3\xb6rg\" <jorg@example.de>, bob@example.org", Subject, Text);
  for (const auto& Line : L) EXPECT_LE(Line.size(), 998u);
  TMsgFull M;
  ParseRawMail(Join(L), M);
  EXPECT_EQ(M.Summary.Subject, Subject);
  EXPECT_NE(M.Summary.ToList.find("J\xc3\xb6rg"), std::string::npos) << M.Summary.ToList;
  EXPECT_NE(M.Summary.ToList.find("bob@example.org"), std::string::npos);
  // Text does not end in a line break, so this strips only what the trip added, and the blank
  // after "einde" must survive.
  std::string Body = M.BodyText;
  while (!Body.empty() && (Body.back() == '\n' || Body.back() == '\r')) Body.pop_back();
  EXPECT_EQ(Body, Text);
}

TEST(BuildMessage, ValuesNeverStartANewHeaderLine) {
  TAccount A = Sender();
  A.Organization = "Org\r\nBcc: victim@x.org";
  A.DisplayName = "Ann\r\nX-Evil: 1";
  std::string Id;
  const auto L = BuildMessage(A, "bob@example.org", "", "Hi\r\nBcc: victim@x.org", "t", "", nullptr,
                              {{0, "a\r\nContent-Type: text/html.txt", "text/plain", "", "x"}}, "<a@b>\r\nX: y", "",
                              3, false, Id, {});
  for (const auto& Line : L) {
    // With position 0, rfind can match only at the start of the line. The text may remain inside a
    // value, but it may not become a field of its own.
    EXPECT_NE(Line.rfind("Bcc:", 0), 0u) << Line;
    EXPECT_NE(Line.rfind("X-Evil:", 0), 0u) << Line;
    EXPECT_NE(Line.rfind("X: y", 0), 0u) << Line;
  }
}

TEST(Rfc822Date, EnglishNamesAndTheOffsetOfThatDate) {
  const char* Old = getenv("TZ");
  // setenv can invalidate the pointer from getenv, so the value is copied. After that Old only
  // tells an unset variable from an empty one. The checks do not end the test, so the restore also
  // runs after a mismatch.
  const std::string Saved = Old ? Old : "";
  setenv("TZ", "Europe/Amsterdam", 1);
  tzset();
  EXPECT_EQ(Rfc822Date(EncodeDateTime({2026, 7, 4, 9, 5, 7})), "Sat, 4 Jul 2026 09:05:07 +0200");
  EXPECT_EQ(Rfc822Date(EncodeDateTime({2026, 12, 31, 23, 59, 59})), "Thu, 31 Dec 2026 23:59:59 +0100");
  setenv("TZ", "America/St_Johns", 1);
  tzset();
  // A zone west of UTC with a half hour: -210 minutes must come out as -0330.
  EXPECT_EQ(Rfc822Date(EncodeDateTime({2026, 1, 15, 12, 0, 0})), "Thu, 15 Jan 2026 12:00:00 -0330");
  Old ? setenv("TZ", Saved.c_str(), 1) : unsetenv("TZ");
  tzset();
}

TEST(BuildFromFull, KeepsTheStoredDateAndSortsAttachments) {
  TMsgFull M;
  M.Summary.FromName = "Ann";
  M.Summary.FromAddr = "ann@example.org";
  M.Summary.ToList = "bob@example.org";
  M.Summary.Subject = "Oud";
  M.Summary.Date = EncodeDateTime({2020, 2, 3, 4, 5, 6});
  M.BodyText = "tekst";
  M.BodyHtml = "<img src=\"CID:Pic@X\">";
  // The HTML writes CID:Pic@X where the picture has pic@x, and it still goes out with its
  // Content-ID. doc.txt has no Content-ID and becomes an attachment, and the entry with __brand is
  // left out.
  M.Attachments = {{0, "pic.png", "image/png", "pic@x", "png"},
                   {0, "doc.txt", "text/plain", "", "doc"},
                   {0, "brand.png", "image/png", "__brand", "gone"}};
  const auto L = BuildFromFull(M);
  const auto H = HeaderLines(L);
  int DateLines = 0;
  for (const auto& Line : H)
    if (Line.rfind("Date: ", 0) == 0) {
      ++DateLines;
      // The zone offset is not compared, because it depends on the time zone of the machine.
      EXPECT_NE(Line.find("3 Feb 2020 04:05:06"), std::string::npos) << Line;
    }
  EXPECT_EQ(DateLines, 1);
  const std::string All = Join(L);
  EXPECT_NE(All.find("Content-ID: <pic@x>"), std::string::npos);
  EXPECT_NE(All.find("attachment; filename=\"doc.txt\""), std::string::npos);
  EXPECT_EQ(All.find("brand.png"), std::string::npos);
  EXPECT_EQ(All.find("Reply-To"), std::string::npos);
}
