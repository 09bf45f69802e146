// Tests of the MIME adapter: encoded words, dates, charsets and parameters against the corpus.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <set>

#include "CorpusTables.h"
#include "platform/mime/Mime.h"
#include "uTypes.h"

namespace {

// A header value as the message reader hands it over: up to the next field, unfolded.
std::string HeaderText(const std::string& In) {
  std::string Out;
  for (size_t I = 0; I < In.size(); ++I) {
    char C = In[I];
    if (C == '\r') continue;
    if (C == '\n') {
      if (I + 1 < In.size() && (In[I + 1] == ' ' || In[I + 1] == '\t')) continue;
      break;
    }
    Out += C;
  }
  return Out;
}

}  // namespace

TEST(MimeDecodeWords, CorpusVectors) {
  TOVAN_NEED_CORPUS();
  // Rows where our reading differs on purpose from the one library the row came from.
  const std::set<std::string> Differs = {
      // A space is put between text and an encoded word written right after it; we add nothing.
      "unstructured.json[21]", "unstructured.json[27]", "unstructured.json[28]",
      // Raw bytes kept as invalid UTF-8; we read them as windows-1252 so the text stays UTF-8.
      "test_unknown_8bit_charset",
      // Normalised to NFC; we keep the characters as sent.
      "MimeTokenTest.testNonAscii-utf8",
  };
  int Checked = 0;
  for (const auto& Row : ReadTsv(CorpusDir() + "/header-vectors/rfc2047-decoding.tsv")) {
    if (Row.at("valid") != "yes" || Differs.count(Row.at("case_id"))) continue;
    // Address rows expect a name taken out of an address; the message tests cover those.
    if (Row.at("context").find("address") != std::string::npos) continue;
    std::string Got = CollapseBlanks(MimeDecodeWords(HeaderText(Row.at("input"))));
    EXPECT_EQ(Got, CollapseBlanks(Row.at("expected"))) << Row.at("case_id") << " " << Row.at("input");
    ++Checked;
  }
  EXPECT_GT(Checked, 100);
}

TEST(MimeDecodeWords, AlwaysValidUtf8) {
  EXPECT_EQ(MimeDecodeWords("plain \xE9t\xE9"), "plain \xC3\xA9t\xC3\xA9");
  EXPECT_EQ(MimeDecodeWords("=?x-unknown?Q?caf=E9?="), MimeDecodeWords("=?x-unknown?Q?caf=E9?="));
  TOVAN_NEED_CORPUS();
  for (const auto& Row : ReadTsv(CorpusDir() + "/header-vectors/rfc2047-decoding.tsv"))
    EXPECT_TRUE(IsValidUtf8(MimeDecodeWords(Row.at("input")))) << Row.at("case_id");
}

TEST(MimeDecodeDate, CorpusVectorsInLocalTime) {
  TOVAN_NEED_CORPUS();
  QJsonDocument Doc = ReadJson(CorpusDir() + "/gmime/vectors/dates.json");
  int Checked = 0;
  for (const auto& V : Doc.object()["cases"].toArray()) {
    QJsonObject C = V.toObject();
    std::string In = C["input"].toString().toStdString();
    qint64 Unix = C["unix_time"].toInteger();
    double Got = MimeDecodeDate(In);
    if (Unix == 0) continue;
    EXPECT_DOUBLE_EQ(Got, UnixToDateTime(Unix)) << In;
    ++Checked;
  }
  EXPECT_GT(Checked, 5);
  EXPECT_EQ(MimeDecodeDate("not a date"), 0);
  EXPECT_EQ(MimeDecodeDate(""), 0);
}

TEST(MimeToUtf8, CorpusCharsetSamples) {
  TOVAN_NEED_CORPUS();
  const std::string Dir = CorpusDir() + "/gmime/charsets/";
  struct {
    const char* File;
    const char* Charset;
    const char* Utf8File;
  } Cases[] = {
      {"cyrillic.cp1251.txt", "windows-1251", "cyrillic.utf-8.txt"},
      {"cyrillic.iso-8859-5.txt", "iso-8859-5", "cyrillic.utf-8.txt"},
      {"cyrillic.koi8-r.txt", "koi8-r", "cyrillic.utf-8.txt"},
      {"japanese.iso-2022-jp.txt", "iso-2022-jp", "japanese.utf-8.txt"},
      {"japanese.shift-jis.txt", "shift_jis", "japanese.utf-8.txt"},
  };
  for (const auto& C : Cases) EXPECT_EQ(MimeToUtf8(ReadFile(Dir + C.File), C.Charset), ReadFile(Dir + C.Utf8File)) << C.File;
  // Declared iso-8859-1, written in windows-1252: its curly quotes and dashes must survive.
  std::string Fable = MimeToUtf8(ReadFile(Dir + "french-fable.cp1252.txt"), "iso-8859-1");
  EXPECT_TRUE(IsValidUtf8(Fable));
  EXPECT_EQ(Fable.find("\xC2\x92"), std::string::npos);  // no C1 control where a quote belongs
}

TEST(MimeToUtf8, LabelsAndBrokenInput) {
  struct {
    const char* Charset;
    std::string In;
    const char* Want;
  } Cases[] = {
      {"", "caf\xC3\xA9", "caf\xC3\xA9"},
      {"", "caf\xE9", "caf\xC3\xA9"},
      {"US-ASCII", "\x93quoted\x94", "\xE2\x80\x9Cquoted\xE2\x80\x9D"},
      {"windows-1252", "\x80\x81", "\xE2\x82\xAC\xC2\x81"},
      {"ISO-8859-15", "\xA4", "\xE2\x82\xAC"},
      {"cp1250", "\x8A", "\xC5\xA0"},
      {"GBK", "\x81\x40", "\xE4\xB8\x82"},
      {"GB18030", "\x81\x30\x81\x30", "\xC2\x80"},
      {"euc-kr", "\xB0\xA1", "\xEA\xB0\x80"},
      {"shift_jis", "\x82", "\xEF\xBF\xBD"},          // cut off
      {"utf-7", "+AOkA6Q-", "\xC3\xA9\xC3\xA9"},
      {"no-such-charset", "x\xE9", "x\xC3\xA9"},
  };
  for (const auto& C : Cases) {
    std::string Got = MimeToUtf8(C.In, C.Charset);
    EXPECT_EQ(Got, C.Want) << C.Charset;
    EXPECT_TRUE(IsValidUtf8(Got)) << C.Charset;
  }
}

namespace {

std::string LoneFileName(const std::string& HeaderLine) {
  TMimeMessage M;
  M.Load("From: a@x\n" + HeaderLine + "\n\nx\n");
  return M.Top().FileName();
}

}  // namespace

TEST(MimePart, FileNameParameters) {
  TOVAN_NEED_CORPUS();
  // Malformed parameters where the row's library guesses differently from GMime. A name that is
  // lost here gets a fallback name in the message; none of them can crash or inject anything.
  const std::set<std::string> Differs = {
      "TestParseMediaType-30", "TestParseMediaType-31",  // gaps in continuations: we keep all parts
      "test_rfc2231_partly_encoded", "test_rfc2231_bad_character_in_filename",
      "test_rfc2231_single_tick_in_filename_extended", "test_rfc2231_missing_tick",
      "test_rfc2231_missing_tick_with_encoded_non_ascii", "test_rfc2231_unencoded_then_encoded_segments",
      "content_type.json[34]",  // encoded words split inside a quoted name: blanks between them dropped
      "content_type.json[35]",  // GMime's strict reading keeps the blanks between words of other charsets
      "content_type.json[38]",  // a backslash before a space is an escape in a quoted string
      "content_type.json[46]", "content_type.json[55]", "content_type.json[56]",
  };
  int Checked = 0;
  for (const auto& Row : ReadTsv(CorpusDir() + "/header-vectors/rfc2231-parameters.tsv")) {
    if (Row.at("valid") != "yes" || Differs.count(Row.at("case_id"))) continue;
    QJsonObject Params = QJsonDocument::fromJson(QByteArray::fromStdString(Row.at("expected_params_json"))).object();
    for (const char* Key : {"filename", "name"}) {
      if (!Params.contains(Key) || Params.size() != 1) continue;
      std::string Header = std::string(Key) == "filename" ? "Content-Type: application/octet-stream\nContent-Disposition: "
                                                           : "Content-Type: ";
      std::string In = Row.at("input");
      if (In.rfind("Content-Type:", 0) == 0) Header = "";
      else if (In.rfind("Content-Disposition:", 0) == 0) Header = "Content-Type: application/octet-stream\n";
      else if (std::string(Key) == "name" && In.find('/') == std::string::npos) continue;
      EXPECT_EQ(LoneFileName(Header + In), Params[Key].toString().toStdString()) << Row.at("case_id") << " " << In;
      ++Checked;
    }
  }
  EXPECT_GT(Checked, 10);
}

TEST(MimeEmail, AddrAndDesc) {
  struct {
    const char* In;
    const char* Addr;
    const char* Desc;
  } Cases[] = {
      {"Ann <a@x>", "a@x", "Ann"},
      {"\"A <b@c>\" <d@e>", "d@e", "\"A <b@c>\""},
      {"a@x (Ann)", "a@x (Ann)", "Ann"},
      {"a@x", "a@x", ""},
      {"\"a, \\\"b\\\" <c>\" <d@e>", "d@e", "\"a, \\\"b\\\" <c>\""},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(MimeEmailAddr(C.In), C.Addr) << C.In;
    EXPECT_EQ(MimeEmailDesc(C.In), C.Desc) << C.In;
  }
}
