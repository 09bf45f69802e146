// Parsing the public corpus in place: every message must parse sensibly, and where a set ships
// expected results, the fields we share with it must agree, apart from the listed cases where
// our rules differ on purpose.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <filesystem>
#include <cstring>
#include <set>

#include "CorpusTables.h"
#include "platform/mime/Mime.h"
#include "platform/regex/Regex.h"
#include "uMime.h"

namespace fs = std::filesystem;

namespace {

TMsgFull ParseFile(const std::string& Path) {
  TMsgFull M;
  ParseRawMail(ReadFile(Path), M);
  return M;
}

bool IsMessageFile(const fs::path& P) {
  std::string Ext = P.extension().string(), Name = P.filename().string(), Dir = P.parent_path().string();
  if (Ext == ".eml" || Ext == ".msg" || Ext == ".raw") return true;
  if (Ext != ".txt" || Name.find("_decoded") != std::string::npos) return false;
  return Name.rfind("msg_", 0) == 0 || Dir.find("/emails") != std::string::npos ||
         Dir.find("/messages") != std::string::npos || Dir.find("/smime") != std::string::npos;
}

std::string NoCr(const std::string& S) {
  std::string Out;
  for (char C : S)
    if (C != '\r') Out += C;
  return Out;
}

// Tags stripped and the entities of these German samples decoded, as the expected files have it.
std::string HtmlAsText(const std::string& H) {
  static const TRegex Tag("(?s)<[^>]*>");
  std::string S = Tag.Replace(H, " ");
  for (auto [Entity, Text] : {std::pair{"&szlig;", "\xC3\x9F"}, {"&auml;", "\xC3\xA4"}, {"&Auml;", "\xC3\x84"},
                              {"&ouml;", "\xC3\xB6"}, {"&Ouml;", "\xC3\x96"}, {"&uuml;", "\xC3\xBC"},
                              {"&Uuml;", "\xC3\x9C"}}) {
    for (size_t P = S.find(Entity); P != std::string::npos; P = S.find(Entity, P)) S.replace(P, strlen(Entity), Text);
  }
  return DecodeEntities(S);
}

bool HasLineBreakOrNul(const std::string& S) { return S.find_first_of(std::string("\r\n\0", 3)) != std::string::npos; }

}  // namespace

TEST(CorpusParse, EveryMessageParsesSensibly) {
  TOVAN_NEED_CORPUS();
  int Count = 0;
  for (const auto& E : fs::recursive_directory_iterator(CorpusDir())) {
    if (!E.is_regular_file() || !IsMessageFile(E.path())) continue;
    std::string Path = E.path().string(), Raw = ReadFile(Path);
    TMsgFull M;
    ParseRawMail(Raw, M);
    ++Count;
    EXPECT_EQ(M.Summary.Size, int64_t(Raw.size())) << Path;
    EXPECT_GT(M.Summary.Date, 0) << Path;
    EXPECT_TRUE(M.Summary.Priority == 1 || M.Summary.Priority == 3 || M.Summary.Priority == 5) << Path;
    for (const std::string* S : {&M.Summary.Subject, &M.Summary.FromName}) {
      EXPECT_TRUE(IsValidUtf8(*S)) << Path;
      EXPECT_FALSE(HasLineBreakOrNul(*S)) << Path;
    }
    EXPECT_TRUE(IsValidUtf8(M.Summary.Snippet)) << Path;
    EXPECT_EQ(M.Summary.Snippet.find_first_of("\r\n\t"), std::string::npos) << Path;
    EXPECT_TRUE(IsValidUtf8(M.BodyText)) << Path;
    EXPECT_TRUE(IsValidUtf8(M.BodyHtml)) << Path;
    for (const auto& A : M.Attachments) {
      EXPECT_FALSE(A.FileName.empty()) << Path;
      EXPECT_FALSE(HasLineBreakOrNul(A.FileName)) << Path;
      EXPECT_NE(A.MimeType.find('/'), std::string::npos) << Path;
    }
  }
  EXPECT_GT(Count, 400);
}

TEST(CorpusParse, MailParserManifest) {
  TOVAN_NEED_CORPUS();
  const std::string Dir = CorpusDir() + "/mail-parser-rs/";
  // Where mail-parser's reading and ours differ on purpose.
  const std::set<std::string> SubjectDiffers = {
      // Raw 8-bit header bytes: U+FFFD there, windows-1252 here (the text is German, "Frösche").
      "eml/legacy/010.eml", "eml/legacy/020.eml", "eml/legacy/022.eml", "eml/legacy/027.eml", "eml/legacy/052.eml"};
  const std::set<std::string> TextDiffers = {
      // An 8-bit body without a charset: U+FFFD there, windows-1252 here.
      "eml/legacy/033.eml", "eml/legacy/052.eml"};
  const std::set<std::string> AttachmentCountDiffers = {
      // Text parts without a name or an attachment disposition are body text for us (joined),
      // where mail-parser lists the second and later ones as attachments.
      "eml/malformed/003.eml", "eml/malformed/006.eml", "eml/malformed/007.eml", "eml/malformed/008.eml",
      "eml/malformed/009.eml", "eml/malformed/011.eml", "eml/malformed/016.eml", "eml/thirdparty/002.eml",
      // Broken nested boundaries: GMime finds every encapsulated message as its own part.
      "eml/malformed/012.eml", "eml/thirdparty/015.eml"};
  int Checked = 0;
  for (const auto& Row : ReadTsv(Dir + "manifest.tsv")) {
    const std::string& File = Row.at("file");
    TMsgFull M = ParseFile(Dir + File);
    std::string Subject = Row.at("subject") == "(none)" ? "" : Row.at("subject");
    if (!SubjectDiffers.count(File)) {
      EXPECT_EQ(M.Summary.Subject, Subject) << File;
    }
    std::string From = M.Summary.FromName.empty() ? M.Summary.FromAddr
                                                  : M.Summary.FromName + " <" + M.Summary.FromAddr + ">";
    EXPECT_EQ(Row.at("from").substr(0, From.size()), From) << File;
    if (!AttachmentCountDiffers.count(File)) {
      EXPECT_EQ(M.Attachments.size(), std::stoul(Row.at("attachment_count"))) << File;
    }
    std::string Text = NoCr(Row.at("text_body_first_80"));
    if (!Text.empty() && Text.rfind("[html]", 0) != 0 && !TextDiffers.count(File)) {
      EXPECT_EQ(NoCr(M.BodyText).substr(0, Text.size()), Text) << File;
    }
    ++Checked;
  }
  EXPECT_GT(Checked, 100);
}

TEST(CorpusParse, ZbatesonManifest) {
  TOVAN_NEED_CORPUS();
  const std::string Dir = CorpusDir() + "/zbateson-mail-mime-parser/";
  const std::set<std::string> Differs = {
      // Folded subject: unfolding keeps the continuation's blanks ("und   die"), as RFC 5322 says.
      "emails/m0001.txt",
      // A second From header: a later field overwrites an earlier one in our reading.
      "emails/m0010.txt",
      // uuencoded files inside a text/plain body stay in the text; we do not extract uuencode.
      "emails/m0018.txt",
      // Two HTML parts: joined with "<hr>"; the expectation holds only the first.
      "emails/m0020.txt"};
  const std::set<std::string> AttachmentCountDiffers = {
      "emails/m1009.txt",                      // a named inline text part is an attachment for us
      "emails/m4002.txt", "emails/m4004.txt",  // and so is the signature of multipart/signed
  };
  int Checked = 0;
  for (const auto& Row : ReadTsv(Dir + "manifest.tsv")) {
    const std::string& File = Row.at("file");
    if (Differs.count(File) || !fs::exists(Dir + File)) continue;
    TMsgFull M = ParseFile(Dir + File);
    if (!Row.at("subject").empty()) {
      EXPECT_EQ(M.Summary.Subject, Row.at("subject")) << File;
    }
    if (!Row.at("from_name").empty()) {
      EXPECT_EQ(M.Summary.FromName, Row.at("from_name")) << File;
    }
    if (!Row.at("from_email").empty()) {
      EXPECT_EQ(M.Summary.FromAddr, Row.at("from_email")) << File;
    }
    for (const char* Col : {"to_name", "to_email"})
      if (!Row.at(Col).empty()) {
        EXPECT_NE(M.Summary.ToList.find(Row.at(Col)), std::string::npos) << File;
      }
    if (!Row.at("attachment_count").empty() && !AttachmentCountDiffers.count(File)) {
      EXPECT_EQ(M.Attachments.size(), std::stoul(Row.at("attachment_count"))) << File;
    }
    // The expected files are ISO-8859-1.
    if (!Row.at("text_body_equals_file").empty()) {
      EXPECT_EQ(CollapseBlanks(M.BodyText),
                CollapseBlanks(MimeToUtf8(ReadFile(Dir + "files/" + Row.at("text_body_equals_file")), "iso-8859-1")))
          << File;
    }
    if (!Row.at("html_body_text_equals_file").empty()) {
      EXPECT_EQ(CollapseBlanks(HtmlAsText(M.BodyHtml)),
                CollapseBlanks(MimeToUtf8(ReadFile(Dir + "files/" + Row.at("html_body_text_equals_file")), "iso-8859-1")))
          << File;
    }
    ++Checked;
  }
  EXPECT_GT(Checked, 60);
}

TEST(CorpusParse, EnmimeBodies) {
  TOVAN_NEED_CORPUS();
  const std::string Dir = CorpusDir() + "/enmime/";
  // Body text and HTML where enmime's choices and ours differ on purpose.
  const std::set<std::string> Differs = {
      // Only an HTML body: BodyText stays empty (the viewer shows the HTML); enmime derives text.
      "mail/attachment-only-inline-quoted-printable.raw", "mail/html-only-inline.raw", "mail/non-mime-html.raw",
      // Several text or HTML parts: joined by CR LF or "<hr>"; enmime keeps the first or joins by "--".
      "mail/mime-alternative.raw", "mail/mime-mixed-related.raw", "mail/mime-mixed.raw", "mail/mime-signed.raw",
      // The charset only in an HTML meta tag: we read the bytes as UTF-8 where they are valid.
      "mail/non-mime-missing-charset.raw"};
  QJsonObject All = ReadJson(Dir + "expected.json").object();
  int Checked = 0;
  for (auto It = All.begin(); It != All.end(); ++It) {
    std::string File = It.key().toStdString();
    if (File[0] == '_' || Differs.count(File)) continue;
    TMsgFull M = ParseFile(Dir + File);
    for (const auto& V : It.value().toArray()) {
      QJsonObject T = V.toObject();
      for (auto [Key, Body] : {std::pair{"text", &M.BodyText}, std::pair{"html", &M.BodyHtml}}) {
        if (T.contains(Key)) {
          EXPECT_EQ(CollapseBlanks(*Body), CollapseBlanks(T[Key].toString().toStdString())) << File;
          ++Checked;
        }
        QJsonValue Contains = T[QString(Key) + "_contains"];
        QJsonArray Parts = Contains.isArray() ? Contains.toArray() : QJsonArray{Contains};
        for (const auto& P : Parts) {
          if (!P.isString()) continue;
          EXPECT_NE(Body->find(P.toString().toStdString()), std::string::npos) << File << " " << Key;
          ++Checked;
        }
      }
    }
  }
  EXPECT_GT(Checked, 15);
}
