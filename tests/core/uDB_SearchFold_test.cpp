// Folding as LIKE compares, checked against SQLite's LIKE itself, and the raw message as raw searches
// read it (base64 bodies left out, everything else kept).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <random>

#include "uDB_SearchFold.h"

namespace {

// Both strings are bound as blobs and cast to TEXT, so malformed UTF-8 reaches LIKE byte for byte.
// A % or _ in Word would act as a wildcard and break the comparison with a plain substring search,
// so callers must pass words without them.
bool SqliteContains(sqlite3* Db, const std::string& Text, const std::string& Word) {
  sqlite3_stmt* St = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(Db, "SELECT CAST(?1 AS TEXT) LIKE '%' || CAST(?2 AS TEXT) || '%'", -1, &St, nullptr),
            SQLITE_OK);
  sqlite3_bind_blob(St, 1, Text.data(), (int)Text.size(), SQLITE_TRANSIENT);
  sqlite3_bind_blob(St, 2, Word.data(), (int)Word.size(), SQLITE_TRANSIENT);
  EXPECT_EQ(sqlite3_step(St), SQLITE_ROW);
  const bool R = sqlite3_column_int(St, 0) != 0;
  sqlite3_finalize(St);
  return R;
}

}  // namespace

// Random bytes from an alphabet rich in malformed UTF-8: LIKE '%w%' holds exactly when the folded
// word is a byte substring of the folded text.
TEST(SearchFold, SubstringOfFoldedFormsIsLike) {
  sqlite3* Db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &Db), SQLITE_OK);
  // The bytes can form whole characters, such as c3 a9 (é), c3 89 (É) and e2 82 ac (€), as well as
  // cut sequences, stray continuation bytes and f8, fe and ff, which no valid UTF-8 contains. Keep
  // % and _ out, since SqliteContains would read them as wildcards.
  const unsigned char Alphabet[] = {'a', 'A', 'b', 'Z', 'z', '0', ' ', 0xc3, 0xa9, 0x89, 0x80, 0xbf, 0xe9,
                                    0xe2, 0x82, 0xac, 0xf0, 0x9f, 0xf8, 0xfe, 0xff, 0xed, 0xa0, 0xc0};
  // The fixed seed gives the same strings on every run, so a mismatch can be reproduced.
  std::mt19937 R(3);
  auto Random = [&](size_t Max) {
    // The length is 1 to Max, so neither text nor word is ever empty.
    std::string S(1 + R() % Max, ' ');
    for (char& C : S) C = (char)Alphabet[R() % sizeof Alphabet];
    return S;
  };
  int Matches = 0;
  for (int I = 0; I < 20000; ++I) {
    const std::string Text = Random(24), Word = Random(4);
    if (Word.find('\0') != std::string::npos) continue;
    const bool Like = SqliteContains(Db, Text, Word);
    const bool Folded = SearchFold::Folded(Text).find(SearchFold::Folded(Word)) != std::string::npos;
    ASSERT_EQ(Folded, Like) << "text " << testing::PrintToString(Text) << " word " << testing::PrintToString(Word);
    Matches += Like;
  }
  // Agreement on misses alone would prove little, so over 1000 of the pairs must really match.
  EXPECT_GT(Matches, 1000);
  // LIKE reads a value up to its first NUL byte; so does folding.
  EXPECT_FALSE(SqliteContains(Db, std::string("ab\0cd", 5), "cd"));
  // The explicit length 5 keeps the NUL inside the string; a bare literal would end at "aB" and
  // not test the cut.
  EXPECT_EQ(SearchFold::Folded(std::string("aB\0cd", 5)), "ab");
  sqlite3_close(Db);
}

// Every piece of up to WindowStep bytes of a long run lies whole in one of its windows, and the
// run's start and end begin and end a window.
TEST(SearchFold, LongRunsBecomeOverlappingWindows) {
  std::string Run;
  // The run repeats a 5-byte pattern, one 3-byte character and two x, for 500 bytes in all, so
  // window edges can fall inside a character.
  for (int I = 0; I < 300; ++I) Run += I % 3 ? "x" : "\xe6\x97\xa5";  // characters of 1 and 3 bytes
  const std::string Text = "pre " + Run + " post";
  std::vector<std::string> Terms;
  SearchFold::ForEachTerm(SearchFold::IndexForm(Text), [&](std::string_view T) { Terms.emplace_back(T); });
  // More than four terms means at least three windows between "pre" and "post".
  ASSERT_GT(Terms.size(), 4u);
  EXPECT_EQ(Terms.front(), "pre");
  EXPECT_EQ(Terms.back(), "post");
  for (size_t I = 1; I + 1 < Terms.size(); ++I) EXPECT_LE(Terms[I].size(), SearchFold::MaxTermBytes + 3);
  EXPECT_EQ(Terms[1].substr(0, 10), Run.substr(0, 10));
  EXPECT_EQ(Terms[Terms.size() - 2].substr(Terms[Terms.size() - 2].size() - 10), Run.substr(Run.size() - 10));
  for (size_t B = 0; B < Run.size(); ++B) {
    // Pieces start only at character starts: 0x97 & 0xc0 is 0x80, a continuation byte, while 0xe6
    // & 0xc0 is 0xc0.
    if (((unsigned char)Run[B] & 0xc0) == 0x80) continue;
    for (size_t Len : {size_t(1), size_t(40), SearchFold::WindowStep}) {
      // The end is clipped to the run and then moved back to a character start. With B = 0 and Len
      // = 1 it falls back to 0, and the empty piece is found in any window.
      size_t E = std::min(Run.size(), B + Len);
      while (E > B && E < Run.size() && ((unsigned char)Run[E] & 0xc0) == 0x80) --E;
      const std::string Piece = Run.substr(B, E - B);
      bool Found = false;
      for (size_t I = 1; I + 1 < Terms.size() && !Found; ++I) Found = Terms[I].find(Piece) != std::string::npos;
      ASSERT_TRUE(Found) << "piece at " << B << " of " << Piece.size() << " bytes";
    }
  }
}

TEST(RawSearchText, LeavesOutBase64BodiesOnly) {
  // Words starting with "drop" stand only in base64 bodies, and those starting with "keep"
  // everywhere else. The message also mixes a folded header, quoted and bare boundaries, a nested
  // multipart, an upper-case encoding name with a trailing space, and an embedded message that
  // declares base64 in its own headers.
  const std::string Raw =
      "From: a@example.org\r\nSubject: keepsubject\r\nContent-Type: multipart/mixed;\r\n boundary=\"outer\"\r\n\r\n"
      "preamble keeppre\r\n"
      "--outer\r\nContent-Type: text/plain\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\nkeepqp=3D\r\n"
      "--outer\r\nContent-Type: multipart/alternative; boundary=inner\r\n\r\n"
      "--inner\r\nContent-Type: text/html\r\nContent-Transfer-Encoding: BASE64 \r\n\r\ndropinner64\r\n"
      "--inner\r\nContent-Type: text/plain\r\n\r\nkeep7bit\r\n--inner--\r\n"
      "--outer\r\nContent-Type: message/rfc822\r\n\r\nSubject: keepinnersubject\r\n"
      "Content-Transfer-Encoding: base64\r\n\r\ndropembedded64\r\n"
      "--outer\r\nContent-Type: application/pdf; name=\"keepname.pdf\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
      "droppdf64line1\r\ndroppdf64line2\r\n"
      "--outer--\r\nepilogue keepepi\r\n";
  const std::string T = RawSearchText(Raw);
  for (const char* Kept : {"keepsubject", "keeppre", "keepqp=3D", "keep7bit", "keepinnersubject", "keepname.pdf",
                           "keepepi", "--inner--", "--outer--", "Content-Transfer-Encoding: BASE64"})
    EXPECT_NE(T.find(Kept), std::string::npos) << Kept;
  EXPECT_EQ(T.find("drop"), std::string::npos) << T;
  // Nothing but the base64 bodies is gone.
  size_t Dropped = 0;
  // The line break between the two PDF lines counts as body, but the one before the next delimiter
  // does not: 11 + 14 + 30 = 55 bytes must be missing.
  for (const char* D : {"dropinner64", "dropembedded64", "droppdf64line1\r\ndroppdf64line2"})
    Dropped += std::string(D).size();
  EXPECT_EQ(T.size() + Dropped, Raw.size());
}

TEST(RawSearchText, OddShapesKeepTheirText) {
  struct TCase {
    std::string Raw, Want;
  };
  // Whole outputs are compared, so line breaks count too. A body that no delimiter closes is
  // dropped to the end of the input, its last line break included. With boundary b, the line --bc
  // is no delimiter, so the text after it stays although it names base64.
  const std::vector<TCase> Cases = {
      {"Subject: x\r\nContent-Transfer-Encoding: base64\r\n\r\naGVsbG8=\r\n",
       "Subject: x\r\nContent-Transfer-Encoding: base64\r\n\r\n"},  // a single-part message
      {"Subject: x\nContent-Transfer-Encoding: base64\n\naGVsbG8=\n", "Subject: x\nContent-Transfer-Encoding: base64\n\n"},
      {"Subject: no body", "Subject: no body"},
      {"Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Transfer-Encoding: base64\r\n\r\nQUJD\r\n",
       "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Transfer-Encoding: base64\r\n\r\n"},  // unclosed
      {"Content-Type: multipart/mixed; boundary=b\r\n\r\nno delimiter base64\r\n",
       "Content-Type: multipart/mixed; boundary=b\r\n\r\nno delimiter base64\r\n"},
      {"Content-Type: multipart/mixed; boundary=b\r\n\r\n--bc\r\nContent-Transfer-Encoding: base64\r\n\r\nQUJD\r\n",
       "Content-Type: multipart/mixed; boundary=b\r\n\r\n--bc\r\nContent-Transfer-Encoding: base64\r\n\r\nQUJD\r\n"},
      {"X-Encoding: base64\r\n\r\nkept\r\n", "X-Encoding: base64\r\n\r\nkept\r\n"},
      {"", ""},
  };
  for (const auto& C : Cases) EXPECT_EQ(RawSearchText(C.Raw), C.Want) << C.Raw;
}
