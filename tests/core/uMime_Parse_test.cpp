// Tests of reading raw messages into the mail records.
#include <gtest/gtest.h>

#include "platform/mime/Mime.h"
#include "uMime.h"

namespace {

TMsgFull Parse(const std::string& Raw) {
  TMsgFull M;
  ParseRawMail(Raw, M);
  return M;
}

std::string Crlf(const std::string& S) {
  std::string Out;
  for (char C : S) {
    if (C == '\n') Out += '\r';
    Out += C;
  }
  return Out;
}

// The image has no name and no disposition, just the Content-ID that the HTML refers to. Its data
// decodes to the 8 bytes of the PNG signature.
const std::string RelatedWithLogo =
    "From: Shop <shop@x.org>\n"
    "Subject: Offer\n"
    "MIME-Version: 1.0\n"
    "Content-Type: multipart/related; boundary=\"rel\"\n"
    "\n"
    "--rel\n"
    "Content-Type: text/html; charset=utf-8\n"
    "\n"
    "<html><body><img src=\"cid:logo1\"> Big sale</body></html>\n"
    "--rel\n"
    "Content-Type: image/png\n"
    "Content-ID: <logo1>\n"
    "Content-Transfer-Encoding: base64\n"
    "\n"
    "iVBORw0KGgo=\n"
    "--rel--\n";

}  // namespace

// Unfolding turns the line break and tab into one blank. The size counts the raw bytes, without
// added CRs: 23 for the subject, 10 for From, 1 for the blank line and 10 for the body make 44.
TEST(ParseRawMail, LfOnlyMessageWithFoldedSubject) {
  TMsgFull M = Parse("Subject: first\n\tsecond\nFrom: a@x\n\nbody line\n");
  EXPECT_EQ(M.Summary.Subject, "first second");
  EXPECT_EQ(M.BodyText, "body line\n");
  EXPECT_EQ(M.Summary.Snippet, "body line");
  EXPECT_EQ(M.Summary.Size, 44);
}

TEST(ParseRawMail, Priority) {
  // The levels collapse to three: 1 high, 3 normal, 5 low. So 2 becomes 1, and no header gives 3.
  // In the last row Importance, the later of the two fields, decides.
  struct {
    const char* Header;
    int Want;
  } Cases[] = {
      {"X-Priority: 2 (High)\n", 1}, {"X-Priority: 1\n", 1},      {"X-Priority: 5 (Lowest)\n", 5},
      {"X-Priority: 3\n", 3},        {"Importance: LOW\n", 5},    {"Importance: High\n", 1},
      {"Importance: normal\n", 3},   {"", 3},                     {"X-Priority: 1\nImportance: low\n", 5},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(Parse(std::string("From: a@x\n") + C.Header + "\nx").Summary.Priority, C.Want) << C.Header;
}

TEST(ParseRawMail, AlternativeFillsBothBodiesSnippetFromPlain) {
  TMsgFull M = Parse(Crlf(
      "From: \"Ann Lee\" <ann@x.org>\n"
      "To: Bob <bob@y.org>, \"Doe, Jane\" <jane@z.org>\n"
      "Cc: =?UTF-8?Q?J=C3=BCrgen?= <j@x.org>\n"
      "Subject: =?ISO-8859-1?Q?Gr=FC=DFe?=\n"
      "Date: Tue, 1 Jul 2003 10:52:37 +0200\n"
      "Message-ID: <abc@x.org>\n"
      "In-Reply-To: <prev@x.org>\n"
      "References: <a@x> <prev@x.org>\n"
      "Content-Type: multipart/alternative; boundary=b\n"
      "\n"
      "--b\n"
      "Content-Type: text/plain; charset=utf-8\n"
      "\n"
      "Plain words\n"
      "--b\n"
      "Content-Type: text/html; charset=utf-8\n"
      "\n"
      "<p>Html words</p>\n"
      "--b--\n"));
  EXPECT_EQ(M.Summary.FromName, "Ann Lee");
  EXPECT_EQ(M.Summary.FromAddr, "ann@x.org");
  EXPECT_EQ(M.Summary.ToList, "\"Bob\" <bob@y.org>, \"Doe, Jane\" <jane@z.org>");
  EXPECT_EQ(M.CcList, "\"J\xC3\xBCrgen\" <j@x.org>");
  // The literal is split because "e" is a hex digit and would otherwise be read as part of the
  // \x9F escape.
  EXPECT_EQ(M.Summary.Subject, "Gr\xC3\xBC\xC3\x9F" "e");
  EXPECT_EQ(M.MessageID, "<abc@x.org>");
  EXPECT_EQ(M.InReplyTo, "<prev@x.org>");
  EXPECT_EQ(M.References, "<a@x> <prev@x.org>");
  // The line break before a boundary belongs to the boundary, so the text ends without one, unlike
  // the body of a message with a single part.
  EXPECT_EQ(M.BodyText, "Plain words");
  EXPECT_EQ(M.BodyHtml, "<p>Html words</p>");
  EXPECT_EQ(M.Summary.Snippet, "Plain words");
  EXPECT_FALSE(M.Summary.HasAttach);
  TDateParts D = DecodeDateTime(M.Summary.Date);
  EXPECT_EQ(D.Year, 2003);
  // The zone counts: 10:52:37 +0200 is 08:52:37 UTC, which is this Unix time.
  EXPECT_EQ(M.Summary.Date, UnixToDateTime(1057049557));
}

// A text/plain body that holds an HTML document goes to BodyHtml unchanged. BodyText gets the same
// text with tags removed and entities decoded, and the snippet follows it.
TEST(ParseRawMail, HtmlSentAsPlainText) {
  TMsgFull M = Parse("From: a@x\nContent-Type: text/plain\n\n<html><body><p>Hi &amp; bye</p></body></html>\n");
  EXPECT_EQ(M.BodyHtml, "<html><body><p>Hi &amp; bye</p></body></html>\n");
  EXPECT_EQ(M.BodyText, "Hi & bye");
  EXPECT_EQ(M.Summary.Snippet, "Hi & bye");
}

TEST(ParseRawMail, InlineImageReferencedByTheHtmlIsNoAttachment) {
  TMsgFull M = Parse(RelatedWithLogo);
  ASSERT_EQ(M.Attachments.size(), 1u);
  EXPECT_EQ(M.Attachments[0].ContentID, "logo1");
  EXPECT_EQ(M.Attachments[0].FileName, "afbeelding1.png");
  EXPECT_EQ(M.Attachments[0].MimeType, "image/png");
  EXPECT_EQ(M.Attachments[0].Data, std::string("\x89PNG\r\n\x1a\n", 8));
  // The image is listed among the attachments, yet HasAttach stays false because the HTML refers
  // to it.
  EXPECT_FALSE(M.Summary.HasAttach);
  EXPECT_EQ(M.Summary.Snippet, "Big sale");  // from the HTML when there is no plain text

  std::string WithPdf = RelatedWithLogo;
  WithPdf.replace(WithPdf.rfind("--rel--"), 7,
                  "--rel\nContent-Type: application/pdf; name=\"r.pdf\"\n"
                  "Content-Disposition: attachment\n\n%PDF-1.4\n--rel--");
  M = Parse(WithPdf);
  ASSERT_EQ(M.Attachments.size(), 2u);
  EXPECT_EQ(M.Attachments[1].FileName, "r.pdf");
  EXPECT_TRUE(M.Summary.HasAttach);
}

// The number in a fallback name is the position in Attachments, not a count per kind: the enclosed
// message is third, so it becomes bericht3.eml. Text/csv, and text/plain with an attachment
// disposition, count as attachments; the first text part is the body and takes no number.
TEST(ParseRawMail, FallbackNamesCountAttachments) {
  TMsgFull M = Parse(
      "From: a@x\nContent-Type: multipart/mixed; boundary=m\n\n"
      "--m\nContent-Type: text/plain\n\nhello\n"
      "--m\nContent-Type: image/PNG\n\npng\n"
      "--m\nContent-Type: application/octet-stream\n\nbin\n"
      "--m\nContent-Type: message/rfc822\n\nSubject: inner\n\ninner body\n"
      "--m\nContent-Type: text/plain\nContent-Disposition: attachment\n\nnotes\n"
      "--m\nContent-Type: text/csv\n\na,b\n"
      "--m--\n");
  std::vector<std::string> Names;
  for (const auto& A : M.Attachments) Names.push_back(A.FileName);
  EXPECT_EQ(Names, (std::vector<std::string>{"afbeelding1.png", "bijlage2", "bericht3.eml", "bijlage4", "bijlage5"}));
  EXPECT_EQ(M.Attachments[0].MimeType, "image/png");
  EXPECT_NE(M.Attachments[2].Data.find("Subject: inner"), std::string::npos);
  EXPECT_NE(M.Attachments[2].Data.find("inner body"), std::string::npos);
  EXPECT_EQ(M.BodyText, "hello");
  EXPECT_TRUE(M.Summary.HasAttach);
}

TEST(ParseRawMail, TextPartsOfMixedAreJoined) {
  TMsgFull M = Parse(
      "From: a@x\nContent-Type: multipart/mixed; boundary=m\n\n"
      "--m\nContent-Type: text/plain\n\none\n--m\nContent-Type: text/plain\n\ntwo\n"
      "--m\nContent-Type: text/html\n\n<b>A</b>\n--m\nContent-Type: text/html\n\n<b>B</b>\n--m--\n");
  EXPECT_EQ(M.BodyText, "one\r\ntwo");
  EXPECT_EQ(M.BodyHtml, "<b>A</b><hr><b>B</b>");
}

// The first name is split over numbered parameters: filename*0* is percent-encoded with a charset,
// and the plain filename*1 is appended to it. The other two are encoded words in the Content-Type,
// and the last decodes to a CR LF that must not reach the file name.
TEST(ParseRawMail, FileNamesDecoded) {
  TMsgFull M = Parse(
      "From: a@x\nContent-Type: multipart/mixed; boundary=m\n\n--m\nContent-Type: text/plain\n\nx\n"
      "--m\nContent-Type: application/pdf\n"
      "Content-Disposition: attachment; filename*0*=UTF-8''%E2%82%AC%20rap; filename*1=port.pdf\n\npdf\n"
      "--m\nContent-Type: application/pdf; name=\"=?UTF-8?B?w6l0w6kucGRm?=\"\n\npdf\n"
      "--m\nContent-Type: application/pdf; name=\"=?UTF-8?Q?a=0D=0Ab.pdf?=\"\n\npdf\n"
      "--m--\n");
  ASSERT_EQ(M.Attachments.size(), 3u);
  EXPECT_EQ(M.Attachments[0].FileName, "\xE2\x82\xAC rapport.pdf");
  EXPECT_EQ(M.Attachments[1].FileName, "\xC3\xA9t\xC3\xA9.pdf");
  EXPECT_EQ(M.Attachments[2].FileName.find_first_of("\r\n"), std::string::npos);
}

TEST(ParseRawMail, FromForms) {
  // Without a name the address is still found, with or without angle brackets. In the third row
  // the address inside the quotes belongs to the name, and the real one follows it.
  struct {
    const char* From;
    const char* Name;
    const char* Addr;
  } Cases[] = {
      {"only@x.org", "", "only@x.org"},
      {"<only@x.org>", "", "only@x.org"},
      {"\"Boss <boss@corp>\" <evil@x>", "Boss <boss@corp>", "evil@x"},
      {"=?utf-8?B?w4lsaXNl?= <e@x>", "\xC3\x89lise", "e@x"},
  };
  for (const auto& C : Cases) {
    TMsgFull M = Parse(std::string("From: ") + C.From + "\n\nx");
    EXPECT_EQ(M.Summary.FromName, C.Name) << C.From;
    EXPECT_EQ(M.Summary.FromAddr, C.Addr) << C.From;
  }
}

// These bytes appear only once the encoded words are decoded, after the header has been split into
// lines. In the subject CR and LF each turn into a blank, hence the two before "X:".
TEST(ParseRawMail, DecodedHeadersCarryNoLineBreakOrNul) {
  TMsgFull M = Parse("From: =?utf-8?Q?Line=0D=0ABreak=00Nul?= <e@x>\n"
                     "Subject: =?utf-8?Q?Bcc=3A_x=0D=0AX=3A_y?=\n\nx");
  EXPECT_EQ(M.Summary.FromName.find_first_of(std::string("\r\n\0", 3)), std::string::npos) << M.Summary.FromName;
  EXPECT_EQ(M.Summary.Subject, "Bcc: x  X: y");
}

TEST(ParseRawMail, RawHeaderValuesCarryNoLoneCrOrNul) {
  const std::string Nul(1, '\0');
  // A lone CR does not end a header line, so it arrives inside the value, as the NUL does. In the
  // Message-ID each of them becomes one blank.
  TMsgFull M = Parse("From: Eve <eve@x\rBcc: victim@y>\nMessage-ID: <a\rb" + Nul + "@x>\nIn-Reply-To: <p\r@x>\n" +
                     "References: <r1@x>\r<r2" + Nul + "@x>\nTo: a@x\r, b" + Nul + "@y\n\nx");
  const std::string Bad("\r\n\0", 3);
  for (const std::string* F : {&M.Summary.FromAddr, &M.Summary.FromName, &M.MessageID, &M.InReplyTo, &M.References,
                               &M.Summary.ToList})
    EXPECT_EQ(F->find_first_of(Bad), std::string::npos) << *F;
  EXPECT_EQ(M.MessageID, "<a b @x>");
}

TEST(ParseRawMail, HeaderEdges) {
  // A line without a colon or starting with one is ignored; later fields overwrite earlier ones.
  TMsgFull M = Parse("garbage line\n: no name\nSubject: one\nSUBJECT : two\n\nbody");
  // Case and the blank before the colon do not matter in a field name, so "SUBJECT :" replaces the
  // earlier Subject.
  EXPECT_EQ(M.Summary.Subject, "two");
  // No separator: all header; the MIME step still decides whether there is a body.
  M = Parse("Subject: only header");
  EXPECT_EQ(M.Summary.Subject, "only header");
  EXPECT_EQ(M.BodyText, "");
  // Raw 8-bit header bytes: valid UTF-8 stays, other bytes are read as windows-1252.
  M = Parse("Subject: caf\xC3\xA9 \x80\n\nx");
  // The choice is made within one value: C3 A9 is kept as UTF-8, while the stray 80 after it
  // becomes a euro sign.
  EXPECT_EQ(M.Summary.Subject, "caf\xC3\xA9 \xE2\x82\xAC");
}

TEST(ParseRawMail, MissingOrBadDateIsNow) {
  for (const char* Date : {"", "Date: not a date\n", "Date: \n"}) {
    double Before = NowDateTime();
    TMsgFull M = Parse(std::string("From: a@x\n") + Date + "\nx");
    // Dates count in days, so 1.0 / 86400 allows one second of slack, enough for a value cut to
    // whole seconds.
    EXPECT_GE(M.Summary.Date, Before - 1.0 / 86400) << Date;
    EXPECT_LE(M.Summary.Date, NowDateTime() + 1.0 / 86400) << Date;
  }
}

TEST(ParseRawMail, CharsetsOfBodies) {
  // The second bytes in the Big5 row, 41 and 6E, are also ASCII letters, so each pair must be
  // decoded together. With an unknown charset, or as a stray byte in UTF-8, E9 is read as e-acute,
  // and the valid characters around it stay intact.
  struct {
    const char* Charset;
    std::string Bytes;
    const char* Want;
  } Cases[] = {
      {"iso-8859-1", "caf\xE9 \x80", "caf\xC3\xA9 \xE2\x82\xAC"},  // mislabelled windows-1252
      {"windows-1251", "\xCF\xF0\xE8", "\xD0\x9F\xD1\x80\xD0\xB8"},
      {"koi8-r", "\xF0\xD2\xC9", "\xD0\x9F\xD1\x80\xD0\xB8"},
      {"iso-8859-2", "\xB1", "\xC4\x85"},
      {"ISO-2022-JP", "\x1B$B$3$s\x1B(B", "\xE3\x81\x93\xE3\x82\x93"},
      {"Shift_JIS", "\x82\xB1\x82\xF1", "\xE3\x81\x93\xE3\x82\x93"},
      {"gb2312", "\xC4\xE3\xBA\xC3", "\xE4\xBD\xA0\xE5\xA5\xBD"},
      {"big5", "\xA7\x41\xA6\x6E", "\xE4\xBD\xA0\xE5\xA5\xBD"},
      {"utf-7", "Hi +AOk-", "Hi \xC3\xA9"},
      {"x-unknown-charset", "caf\xE9", "caf\xC3\xA9"},
      {"utf-8", "ok \xC3\xA9 bad \xE9", "ok \xC3\xA9 bad \xC3\xA9"},
      {"latin1", "\xE9", "\xC3\xA9"},
  };
  for (const auto& C : Cases) {
    TMsgFull M = Parse(std::string("From: a@x\nContent-Type: text/plain; charset=\"") + C.Charset +
                       "\"\n\n" + C.Bytes);
    EXPECT_EQ(M.BodyText, C.Want) << C.Charset;
    EXPECT_TRUE(IsValidUtf8(M.BodyText)) << C.Charset;
  }
}

TEST(ParseRawMail, TransferEncodings) {
  TMsgFull M = Parse("From: a@x\nContent-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: quoted-printable\n\n"
                     "caf=C3=A9 soft=\nbreak\n");
  EXPECT_EQ(M.BodyText, "caf\xC3\xA9 softbreak\n");
  M = Parse("From: a@x\nContent-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: base64\n\nSGVsbG8=\n");
  EXPECT_EQ(M.BodyText, "Hello");
}

TEST(ParseRawMail, DeepNestingStopsAndNeverCrashes) {
  for (int Levels : {10, 100, 20000}) {
    std::string Raw = "From: a@x\nSubject: deep\n";
    for (int I = 0; I < Levels; ++I)
      Raw += "Content-Type: multipart/mixed; boundary=b" + std::to_string(I) + "\n\n--b" + std::to_string(I) + "\n";
    Raw += "Content-Type: text/plain\n\nbottom\n";
    TMsgFull M = Parse(Raw);
    EXPECT_EQ(M.Summary.Subject, "deep");
    // The 60 only separates the tested values. At 10 levels the text is reached; at 100 and 20000
    // the parser stops before it and the body stays empty, while the top headers are still read.
    EXPECT_EQ(M.BodyText, Levels < 60 ? "bottom\n" : "") << Levels;
  }
  std::string Messages = "From: a@x\nSubject: nested\n";
  for (int I = 0; I < 20000; ++I) Messages += "Content-Type: message/rfc822\n\nSubject: level\n";
  TMsgFull M = Parse(Messages + "\nbottom\n");
  // Only the outermost enclosed message is listed; the deeper ones do not become attachments of
  // their own.
  EXPECT_EQ(M.Attachments.size(), 1u);
}

// The inputs include NUL bytes and a multipart without a boundary parameter. Parsing must end,
// report the raw size and fall back to priority 3.
TEST(ParseRawMail, EmptyAndBinaryInputs) {
  for (const std::string& Raw : {std::string(), std::string("\n\n"), std::string("\r\n\r\n"), std::string(1000, '\0'),
                                 std::string("--\n--\n"), std::string("Content-Type: multipart/mixed\n\n--\n")}) {
    TMsgFull M = Parse(Raw);
    EXPECT_EQ(M.Summary.Size, int64_t(Raw.size()));
    EXPECT_EQ(M.Summary.Priority, 3);
  }
}

TEST(ParseRawMail, OnlyParsedFieldsAreSet) {
  TMsgFull M;
  // The record is filled beforehand to show that parsing clears values the message does not
  // supply, so a record can be used again without keeping an old ID, read flag or attachments.
  M.Summary.ID = 9;
  M.Summary.IsRead = true;
  M.Attachments.resize(3);
  ParseRawMail("From: a@x\n\nx", M);
  EXPECT_EQ(M.Summary.ID, 0);
  EXPECT_FALSE(M.Summary.IsRead);
  EXPECT_TRUE(M.Attachments.empty());
}
