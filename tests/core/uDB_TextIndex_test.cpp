// The search index against the scan it replaces: every query of a table, on generated mail and on
// the corpus, must list the same messages in the same order, also while the index is half built.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "TestSupport.h"
#include "uDB.h"
#include "uMime.h"

namespace fs = std::filesystem;

namespace {

struct TQueryCase {
  int32_t Folder;
  TSearchScope Scope;
  int32_t Account;
  TListFilter Filter;
  bool Deep;
  std::string Words;
};

std::vector<int32_t> Ids(const TMsgSummaryArray& L) {
  std::vector<int32_t> R;
  for (const auto& S : L) R.push_back(S.ID);
  return R;
}

// Runs every case with the index and with the scan; returns how many found something.
int ExpectSameAnswers(TMailDB& DB, const std::vector<TQueryCase>& Cases, const std::string& Where) {
  int WithHits = 0;
  for (const auto& C : Cases) {
    DB.FUseTextIndex = false;
    const auto Scan = Ids(DB.GetMessageList(C.Folder, C.Words, C.Filter, C.Scope, C.Account, C.Deep));
    DB.FUseTextIndex = true;
    const auto Index = Ids(DB.GetMessageList(C.Folder, C.Words, C.Filter, C.Scope, C.Account, C.Deep));
    EXPECT_EQ(Index, Scan) << Where << ": [" << C.Words << "] folder " << C.Folder << " scope " << C.Scope
                           << " filter " << C.Filter << (C.Deep ? " deep" : "");
    WithHits += !Scan.empty();
  }
  return WithHits;
}

// The same words in every scope, with and without a filter, shallow and deep.
std::vector<TQueryCase> Spread(const std::vector<std::string>& Words, const std::vector<int32_t>& Folders,
                               int32_t Account) {
  std::vector<TQueryCase> R;
  size_t N = 0;
  for (const auto& W : Words) {
    const int32_t F = Folders[N % Folders.size()];
    R.push_back({0, ssAll, 0, lfAll, false, W});
    R.push_back({F, ssFolder, Account, TListFilter(N % 4), false, W});
    R.push_back({-1 - int32_t(N % 3), ssFolder, 0, lfAll, false, W});  // the three smart views
    R.push_back({F, ssAccount, Account, lfAll, N % 2 == 0, W});
    ++N;
  }
  return R;
}

// Up to Count pieces of Texts, 1 to 9 bytes long, cut at character starts; some in upper case.
// Phrases: 4 to 24 bytes with a space inside, in double quotes.
std::vector<std::string> Pieces(const std::vector<std::string>& Texts, size_t Count, std::mt19937& R,
                                bool Phrases = false) {
  std::vector<std::string> Out;
  for (size_t Try = 0; Out.size() < Count && Try < Count * 20; ++Try) {
    const std::string& T = Texts[R() % Texts.size()];
    if (T.size() < 2) continue;
    size_t B = R() % T.size(), E = B + (Phrases ? 4 + R() % 21 : 1 + R() % 9);
    while (B > 0 && ((unsigned char)T[B] & 0xc0) == 0x80) --B;
    while (E < T.size() && ((unsigned char)T[E] & 0xc0) == 0x80) ++E;
    std::string P = T.substr(B, E - B);
    if (P.empty() || P.find_first_of(Phrases ? "\r\n\t\"" : " \r\n\t\"") != std::string::npos) continue;
    if (Phrases) {
      if (P.find(' ') == std::string::npos || P.front() == ' ' || P.back() == ' ') continue;
      P = "\"" + P + "\"";
    }
    if (R() % 4 == 0)
      for (char& C : P) C = (char)std::toupper((unsigned char)C);
    Out.push_back(P);
  }
  return Out;
}

const std::vector<std::string> FixedWords = {
    "invoice",      "INVOICE",        "Invoice 2024",   "\"big deal\"",     "big deal",       "in",
    "é",            "É",              "café",           "CAFÉ",             "Straße",         "STRASSE",
    "İstanbul",     "istanbul",       "ſtar",           "star",             "\u212Aelvin",    "kelvin",
    "50%",          "a_b",            "a\\b",           "\"50% off\"",      "x\"y",           "\"unclosed",
    "ab",           "ab invoice",     "q",              "report.pdf",       "PDF",            ".csv",
    "zzzznothing",  "rare",           "offer bonus",    "\"a b\"",          "Ann",            "example.com",
    "<b>",          "href",           "ünïcödé",        "日本語",           "本語",           "語",
    "okapi",        "walrus",         "x-code",         "zebra",            "one two three four five six seven eight nine",
    "hdrword",      "qpword=3D",      "=3D",            "fname.bin",        "zzzztail",       "caf\xe9",
    "\xe9t\xe9",     "\xa9",           "x-run:",         "yyyyyyyy",         "yyy zzzztail",   "parts hdrword"};

// A message whose text part carries Plain and whose attachment carries Hidden, sent in base64.
std::string MultipartRaw(const std::string& Plain, const std::string& Hidden) {
  static const char* const B64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string E;
  for (size_t I = 0; I < Hidden.size(); I += 3) {
    uint32_t V = (uint8_t)Hidden[I] << 16;
    if (I + 1 < Hidden.size()) V |= (uint8_t)Hidden[I + 1] << 8;
    if (I + 2 < Hidden.size()) V |= (uint8_t)Hidden[I + 2];
    E += B64[V >> 18];
    E += B64[(V >> 12) & 63];
    E += I + 1 < Hidden.size() ? B64[(V >> 6) & 63] : '=';
    E += I + 2 < Hidden.size() ? B64[V & 63] : '=';
  }
  return "Subject: parts\r\nX-Marker: hdrword\r\nContent-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
         "--b1\r\nContent-Type: text/plain\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n" +
         Plain + " qpword=3D\r\n--b1\r\nContent-Type: application/octet-stream; name=\"fname.bin\"\r\n"
         "Content-Transfer-Encoding: base64\r\n\r\n" + E + "\r\n--b1--\r\n";
}

class TextIndexTest : public ::testing::Test {
protected:
  TTempDir Dir;
  TMailDB DB{Dir.File("tovanmail.db")};
  std::vector<int32_t> Folders;
  std::vector<std::string> Texts;  // what the messages hold, to cut query words from

  int32_t Folder(int32_t Acc, const std::string& Path, TFolderKind Kind) {
    return DB.EnsureFolder(Acc, Path, Path, Kind, "/");
  }

  void Generate(int Count) {
    DB.Exec("INSERT INTO accounts(name, email, enabled) VALUES('a', 'me@example.org', 1), ('b', 'b@example.net', 1)");
    for (auto [Acc, Path, Kind] : std::vector<std::tuple<int32_t, const char*, TFolderKind>>{
             {1, "INBOX", fkInbox}, {1, "Sent", fkSent}, {1, "Trash", fkTrash},
             {1, "Projects", fkNormal}, {2, "INBOX", fkInbox}, {2, "Junk", fkSpam}})
      Folders.push_back(Folder(Acc, Path, Kind));
    static const char* const Vocabulary[] = {
        "invoice", "Invoice", "INVOICE", "big deal", "big", "deal", "café", "CAFÉ", "Café", "Straße",
        "İstanbul", "istanbul", "ſtar", "star", "\u212Aelvin", "kelvin", "50%", "50% off", "a_b", "a\\b",
        "x\"y", "report", "rare", "offer", "bonus", "ab", "q", "ünïcödé", "日本語", "meeting", "Ann", "é"};
    std::mt19937 R(42);
    auto Words = [&](int N) {
      std::string S;
      for (int I = 0; I < N; ++I) {
        if (I) S += ' ';
        S += Vocabulary[R() % std::size(Vocabulary)];
      }
      return S;
    };
    for (int N = 0; N < Count; ++N) {
      TMsgFull M;
      const int32_t F = Folders[R() % Folders.size()];
      M.Summary.FolderID = F;
      M.Summary.AccountID = F <= Folders[3] ? 1 : 2;
      M.Summary.UID = std::to_string(N);
      M.Summary.Subject = Words(1 + R() % 4);
      M.Summary.FromName = R() % 2 ? "Ann Sender" : Words(2);
      M.Summary.FromAddr = R() % 3 ? "ann@example.com" : "x" + std::to_string(N) + "@café.example";
      M.Summary.ToList = "me@example.org" + (R() % 4 ? std::string() : ", " + Words(1) + " <t@example.org>");
      if (R() % 5 == 0) M.CcList = Words(2) + " <cc@example.net>";
      if (R() % 9 == 0) M.BccList = Words(1);
      if (R() % 9 == 0) M.ReplyTo = Words(1) + "@example.org";
      M.Summary.Date = 45000 + N;
      M.Summary.IsRead = R() % 3 != 0;
      M.Summary.IsFlagged = R() % 7 == 0;
      M.BodyText = Words(5 + R() % 30);
      M.Summary.Snippet = M.BodyText.substr(0, 40);
      if (R() % 3 == 0) M.BodyHtml = "<p class=\"" + Words(1) + "\">" + Words(8) + "</p><b>bold</b>";
      if (R() % 4 == 0) M.Attachments.push_back({0, Words(1) + ".csv", "text/csv", "", Words(12)});
      if (R() % 6 == 0) M.Attachments.push_back({0, "report.pdf", "application/pdf", "", "%PDF " + Words(3)});
      if (R() % 8 == 0)
        M.Attachments.push_back({0, "fwd.eml", "message/rfc822", "", "Subject: " + Words(2) + "\r\n\r\n" + Words(6)});
      std::string Raw = "Subject: =?utf-8?q?" + Words(1) + "?=\r\nX-Code: " + Words(1) + "\r\n\r\n" +
                        M.BodyText + (R() % 5 ? "" : " zzzz" + Words(1));
      if (N % 7 == 3) Raw = MultipartRaw(Words(4), Words(3));
      if (N % 7 == 5) Raw += " caf\xe9 " + Words(1) + " \xe9t\xe9\xa9\xa9 \xc3";  // Latin-1 and stray bytes
      if (N % 11 == 4) {  // runs longer than one term
        std::string Run = Words(40);
        std::erase(Run, ' ');
        Raw += "\r\nX-Run: " + Run + "\r\n";
        M.BodyText += " " + Run;
      }
      if (N % 97 == 1) Raw += "\r\n" + std::string(300000 + R() % 20, 'y') + " " + Words(2) + " zzzztail";
      DB.InsertMessage(M, R() % 10 ? Raw : std::string());
      for (const std::string* T : std::initializer_list<const std::string*>{&M.Summary.Subject, &M.Summary.FromAddr, &M.BodyText, &M.BodyHtml, &Raw})
        Texts.push_back(*T);
      for (const auto& A : M.Attachments) Texts.push_back(A.FileName), Texts.push_back(A.Data);
    }
  }

  std::vector<TQueryCase> Cases() {
    std::mt19937 R(7);
    std::vector<std::string> Words = FixedWords;
    for (const auto& P : Pieces(Texts, 120, R)) Words.push_back(P);
    for (int I = 0; I < 30; ++I) Words.push_back(Words[R() % Words.size()] + " " + Words[R() % Words.size()]);
    for (const auto& P : Pieces(Texts, 40, R, true)) Words.push_back(P);
    return Spread(Words, Folders, 1);
  }
};

}  // namespace

TEST_F(TextIndexTest, IndexAnswersAsTheScanOnGeneratedMail) {
  Generate(400);
  const auto C = Cases();
  EXPECT_GT(ExpectSameAnswers(DB, C, "indexed as stored"), (int)C.size() / 3);
  DB.RebuildTextIndex();
  ExpectSameAnswers(DB, C, "nothing indexed");
  while (DB.BuildTextIndex(100) > 0) {
  }
  EXPECT_GT(ExpectSameAnswers(DB, C, "indexed"), (int)C.size() / 3);

  // Deleted messages leave the index; search rows lost and made again are indexed as they were.
  for (int32_t ID = 3; ID < 400; ID += 7) DB.DeleteMessage(ID);
  ExpectSameAnswers(DB, C, "after deletes");
  DB.Exec("DELETE FROM msg_search WHERE message_id % 5 = 0");
  DB.FIndexCursor = 0;
  while (DB.BuildSearchIndex(50) > 0) {
  }
  while (DB.BuildTextIndex(50) > 0) {
  }
  ExpectSameAnswers(DB, C, "after the search text was rebuilt");
  EXPECT_EQ(DB.Scalar("SELECT count(*) FROM msg_fts_docsize", {}, -1), DB.Scalar("SELECT count(*) FROM messages", {}, -2));
}

// Words in thousands of messages fill the row limit from the newest hits: the answers stay those of
// the scan when older ids carry newer dates, in every scope and with a filter.
TEST_F(TextIndexTest, SearchesWithManyHitsAnswerAsTheScan) {
  Generate(0);
  // Ids 1-2000 hold the newest dates (mail fetched newest first), the rest old dates in id order.
  DB.Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<7000) "
          "INSERT INTO messages(id, account_id, folder_id, subject, body_text, date, is_read) "
          "SELECT i, CASE WHEN i%9=0 THEN 2 ELSE 1 END, CASE WHEN i%9=0 THEN :p1 WHEN i%5=0 THEN :p2 ELSE :p0 END, "
          "'invoice ' || CASE WHEN i%3=0 THEN 'offer' ELSE 'bonus' END, 'text ' || i, "
          "CASE WHEN i<=2000 THEN 60000-i*0.5 ELSE 40000+i*0.5 END, i%4<>0 FROM n",
          {Folders[0], Folders[4], Folders[3]});
  DB.Commit();
  while (DB.BuildTextIndex(7000) > 0) {
  }
  std::vector<TQueryCase> C;
  for (const char* W : {"invoice", "offer", "bonus", "invoice bonus", "nvoic"})
    for (TSearchScope S : {ssFolder, ssAccount, ssAll})
      for (TListFilter F : {lfAll, lfUnread}) C.push_back({Folders[0], S, 1, F, false, W});
  ExpectSameAnswers(DB, C, "many hits");
  EXPECT_EQ(DB.GetMessageList(Folders[0], "invoice", lfAll, ssAll, 1, false).size(), 5000u);
}

TEST_F(TextIndexTest, HalfBuiltIndexAnswersAsTheScan) {
  Generate(300);
  while (DB.BuildTextIndex(1000) > 0) {
  }
  EXPECT_EQ(DB.TextBacklogCount(), 0);
  DB.RebuildTextIndex();
  EXPECT_EQ(DB.TextBacklogCount(), 300);
  const auto C = Cases();
  ExpectSameAnswers(DB, C, "empty index");
  EXPECT_EQ(DB.BuildTextIndex(140), 140);
  EXPECT_EQ(DB.TextBacklogCount(), 160);
  ExpectSameAnswers(DB, C, "half built");
  // Rows written behind the store's back are searched too until the index takes them in.
  DB.Exec("INSERT INTO messages(account_id, folder_id, subject, body_text, date) VALUES(1, :p0, 'Invoice behind', "
          "'big deal café', 46000)",
          {Folders[0]});
  ExpectSameAnswers(DB, C, "with a row written directly");
  while (DB.BuildTextIndex(100) > 0) {
  }
  EXPECT_EQ(DB.TextBacklogCount(), 0);
  ExpectSameAnswers(DB, C, "built");
}

// Raw searches read headers and parts as sent, except the bodies of base64 parts: those hold an
// encoding, whose decoded text the body and attachment fields hold.
TEST_F(TextIndexTest, RawSearchesSkipBase64Bodies) {
  DB.Exec("INSERT INTO accounts(name, email, enabled) VALUES('a', 'me@example.org', 1)");
  const int32_t F = Folder(1, "INBOX", fkInbox);
  TMsgFull M;
  M.Summary.AccountID = 1;
  M.Summary.FolderID = F;
  M.Summary.Subject = "parts";
  M.BodyText = "plainword";
  M.Attachments.push_back({0, "fname.bin", "application/octet-stream", "", "secretdecoded"});
  const std::string Raw = MultipartRaw("plainword", "secretdecoded");
  ASSERT_NE(Raw.find("c2VjcmV0ZGVjb2RlZA=="), std::string::npos);
  const int32_t ID = DB.InsertMessage(M, Raw);
  struct TCase {
    std::string Words;
    bool Deep, Found;
  };
  const std::vector<TCase> Cases = {
      {"c2VjcmV0ZGVj", true, false},  // inside the base64 body
      {"c2VjcmV0ZGVj", false, false},
      {"secretdecoded", true, false},  // a binary attachment's bytes are not text
      {"hdrword", false, true},        // a header, through the raw fallback
      {"hdrword", true, true},
      {"qpword=3D", false, true},      // a quoted-printable part as sent
      {"base64", true, true},          // the part's header stays
      {"fname.bin", false, true},
      {"plainword hdrword", true, true},
  };
  for (int Pass = 0; Pass < 2; ++Pass) {
    for (const auto& C : Cases) {
      for (bool Index : {false, true}) {
        DB.FUseTextIndex = Index;
        const auto Found = Ids(DB.GetMessageList(F, C.Words, lfAll, ssFolder, 1, C.Deep));
        EXPECT_EQ(Found, C.Found ? std::vector<int32_t>{ID} : std::vector<int32_t>{})
            << C.Words << (C.Deep ? " deep" : "") << (Index ? " index" : " scan") << " pass " << Pass;
      }
    }
    while (DB.BuildTextIndex(10) > 0) {
    }
  }
}

// Each call of the idle indexer stops at its time budget: with none, after its first step.
TEST_F(TextIndexTest, IndexerTickStopsAtItsBudget) {
  Generate(30);
  DB.RebuildTextIndex();  // as a store from before the index
  DB.FIndexTickBudget = std::chrono::milliseconds(0);
  EXPECT_EQ(DB.BuildSearchIndex(25), 2);  // two messages into the word index
  EXPECT_EQ(DB.TextBacklogCount(), 28);
  DB.Exec("DELETE FROM msg_search WHERE message_id IN (5, 6, 7)");
  DB.FIndexCursor = 0;
  EXPECT_EQ(DB.BuildSearchIndex(25), 1);  // one search row
  EXPECT_EQ(DB.FIndexCursor, 5);
  DB.FIndexTickBudget = std::chrono::hours(1);
  EXPECT_EQ(DB.BuildSearchIndex(25), 2);  // the other two search rows, then the word index's backlog
  EXPECT_EQ(DB.TextBacklogCount(), 0);
  ExpectSameAnswers(DB, Cases(), "after ticks");
}

namespace {

// The committed cursor of the word index, as another connection reads it.
int64_t CommittedTextCursor(const std::string& File) {
  TMailDB Reader(File, TMailDB::TReadOnly{});
  return Reader.Scalar("SELECT value FROM store_state WHERE key='text_index_cursor'", {}, -1);
}

// Terms the contentless index still counts: rows removed with other values than they went in with
// leave theirs behind.
int64_t IndexedTermCount(TMailDB& DB) {
  DB.Exec("CREATE VIRTUAL TABLE IF NOT EXISTS temp.fts_rows USING fts5vocab(main, 'msg_fts', 'row')");
  return DB.Scalar("SELECT count(*) FROM temp.fts_rows", {}, -1);
}

}  // namespace

// What is stored is in the word index when its commit ends, also in a long write window, and the
// values it went in with are those a removal makes again from the store.
TEST_F(TextIndexTest, StoredMessagesAreIndexedInTheirCommit) {
  {
    TWriteScope Window(DB);
    Generate(150);
    Window.Release();
  }
  EXPECT_EQ(DB.TextBacklogCount(), 0);
  EXPECT_EQ(CommittedTextCursor(DB.FileName()), DB.Scalar("SELECT max(id) FROM messages", {}, 0));
  EXPECT_EQ(DB.Scalar("SELECT count(*) FROM msg_fts_docsize", {}, -1), 150);
  ExpectSameAnswers(DB, Cases(), "indexed as stored");
  ASSERT_GT(IndexedTermCount(DB), 100);
  for (int32_t ID = 1; ID <= 150; ++ID) DB.DeleteMessage(ID);
  EXPECT_EQ(IndexedTermCount(DB), 0);
}

// A store of the trigram-index layout drops that index and builds the word index in its place.
TEST_F(TextIndexTest, TrigramIndexIsReplaced) {
  Generate(60);
  while (DB.BuildTextIndex(100) > 0) {
  }
  const auto C = Cases();
  DB.Exec("DROP TABLE msg_fts");
  DB.Exec("CREATE VIRTUAL TABLE msg_fts USING fts5(subject, from_name, from_addr, to_list, cc_list, bcc_list, "
          "reply_to, snippet, body_text, body_html, txt, filenames, content='', tokenize='trigram case_sensitive 1')");
  DB.Exec("PRAGMA user_version=1");
  DB.Commit();
  TMailDB Old(DB.FileName());
  EXPECT_EQ(Old.TextBacklogCount(), 60);
  EXPECT_EQ(Old.Scalar("SELECT count(*) FROM sqlite_master WHERE name='msg_fts' AND sql LIKE '%trigram%'", {}, -1), 0);
  ExpectSameAnswers(Old, C, "trigram layout, not indexed");
  while (Old.BuildTextIndex(25) > 0) {
  }
  EXPECT_EQ(Old.TextBacklogCount(), 0);
  ExpectSameAnswers(Old, C, "word index built");
}

// An old store (no index, no version) opens, answers as before, and is indexed in the background.
TEST_F(TextIndexTest, OldStoreIsIndexedInPlace) {
  Generate(120);
  DB.Exec("UPDATE messages SET is_read=1 WHERE folder_id=:p0", {Folders[1]});  // as opening makes sent mail
  const auto C = Cases();
  std::vector<std::vector<int32_t>> Before;
  for (const auto& Q : C) Before.push_back(Ids(DB.GetMessageList(Q.Folder, Q.Words, Q.Filter, Q.Scope, Q.Account, Q.Deep)));
  DB.Exec("DROP TABLE msg_fts");
  DB.Exec("DROP TABLE store_state");
  DB.Exec("PRAGMA user_version=0");
  DB.Commit();
  const std::string File = DB.FileName();
  TMailDB Old(File);
  EXPECT_EQ(Old.TextBacklogCount(), 120);
  auto Same = [&](const char* When) {
    for (size_t I = 0; I < C.size(); ++I)
      EXPECT_EQ(Ids(Old.GetMessageList(C[I].Folder, C[I].Words, C[I].Filter, C[I].Scope, C[I].Account, C[I].Deep)),
                Before[I])
          << When << ": " << C[I].Words;
  };
  Same("migrated, not indexed");
  while (Old.BuildSearchIndex(25) > 0) {
  }
  while (Old.BuildTextIndex(25) > 0) {
  }
  EXPECT_EQ(Old.TextBacklogCount(), 0);
  Same("indexed");
  EXPECT_EQ(Old.Scalar("PRAGMA user_version", {}, 0), 5);
}

namespace {

// Every corpus message in one of two folders, dated apart; Texts gets what they hold.
std::pair<int32_t, int32_t> StoreCorpus(TMailDB& DB, std::vector<std::string>& Texts) {
  DB.Exec("INSERT INTO accounts(name, email, enabled) VALUES('a', 'me@example.org', 1)");
  const int32_t Inbox = DB.EnsureFolder(1, "INBOX", "INBOX", fkInbox, "/");
  const int32_t Other = DB.EnsureFolder(1, "Other", "Other", fkNormal, "/");
  int N = 0;
  for (const auto& E : fs::recursive_directory_iterator(CorpusDir())) {
    const std::string Ext = E.path().extension().string();
    if (!E.is_regular_file() || (Ext != ".eml" && Ext != ".msg" && Ext != ".raw")) continue;
    const std::string Raw = ReadFile(E.path().string());
    TMsgFull M;
    ParseRawMail(Raw, M, 0, TMailDB::AttachmentUse);  // as a sync or an import stores it
    M.Summary.AccountID = 1;
    M.Summary.FolderID = N % 3 ? Inbox : Other;
    M.Summary.UID = std::to_string(++N);
    M.Summary.Date = 45000 + N;  // distinct, so both answers have one order
    DB.InsertMessage(M, Raw);
    for (const std::string* T : std::initializer_list<const std::string*>{
             &M.Summary.Subject, &M.Summary.FromName, &M.Summary.FromAddr, &M.Summary.ToList, &M.BodyText,
             &M.BodyHtml, &Raw})
      Texts.push_back(*T);
  }
  EXPECT_GT(N, 100);
  return {Inbox, Other};
}

}  // namespace

TEST(TextIndexCorpus, IndexAnswersAsTheScanOnTheCorpus) {
  TOVAN_NEED_CORPUS();
  TTempDir Dir;
  TMailDB DB(Dir.File("tovanmail.db"));
  std::vector<std::string> Texts;
  const auto [Inbox, Other] = StoreCorpus(DB, Texts);
  ASSERT_EQ(DB.TextBacklogCount(), 0) << "indexed as stored";
  std::mt19937 R(11);
  std::vector<std::string> Words = FixedWords;
  for (const auto& P : Pieces(Texts, 250, R)) Words.push_back(P);
  for (const auto& P : Pieces(Texts, 80, R, true)) Words.push_back(P);
  const auto C = Spread(Words, {Inbox, Other}, 1);
  EXPECT_GT(ExpectSameAnswers(DB, C, "corpus"), (int)C.size() / 3);
  // The rows made from the parsed messages are those the store gives back: removed, none is left.
  DB.EmptyFolder(Inbox);
  DB.EmptyFolder(Other);
  EXPECT_EQ(IndexedTermCount(DB), 0);
}

// A store of the old layout (no index, every attachment's bytes in the table, no version) is
// brought up to date in place and answers every read and search as before, message by message.
TEST(TextIndexCorpus, MigratedStoreAnswersAsBefore) {
  TOVAN_NEED_CORPUS();
  TTempDir Dir;
  const std::string File = Dir.File("tovanmail.db");
  std::vector<TQueryCase> C;
  std::vector<std::vector<int32_t>> Found;
  std::vector<std::pair<TMsgFull, std::string>> Read;  // GetMessage with data, GetRaw
  auto ReadAll = [](TMailDB& DB) {
    std::vector<std::pair<TMsgFull, std::string>> R;
    for (auto Q = DB.Open("SELECT id FROM messages ORDER BY id"); !Q->Eof(); Q->Next()) {
      TMsgFull M;
      DB.GetMessage((int32_t)Q->AsInt(0), M, true);
      R.emplace_back(std::move(M), DB.GetRaw((int32_t)Q->AsInt(0)));
    }
    return R;
  };
  {
    TMailDB DB(File);
    std::vector<std::string> Texts;
    const auto [Inbox, Other] = StoreCorpus(DB, Texts);
    Read = ReadAll(DB);
    for (const auto& [M, Raw] : Read)
      for (const auto& A : M.Attachments)
        DB.Exec("UPDATE attachments SET data=:p1 WHERE id=:p0", {A.ID, TBlob{A.Data}});
    DB.Exec("DROP TABLE msg_fts");
    DB.Exec("DROP TABLE store_state");
    DB.Exec("PRAGMA user_version=0");
    DB.Commit();
    std::mt19937 R(5);
    std::vector<std::string> Words = FixedWords;
    for (const auto& P : Pieces(Texts, 120, R)) Words.push_back(P);
    C = Spread(Words, {Inbox, Other}, 1);
    DB.FUseTextIndex = false;
    for (const auto& Q : C) Found.push_back(Ids(DB.GetMessageList(Q.Folder, Q.Words, Q.Filter, Q.Scope, Q.Account, Q.Deep)));
  }
  TMailDB DB(File);
  while (DB.BuildSearchIndex(25) > 0) {
  }
  while (DB.BuildTextIndex(100) > 0) {
  }
  while (DB.ReclaimAttachmentCopies(50) > 0) {
  }
  EXPECT_EQ(DB.TextBacklogCount(), 0);
  EXPECT_GT(DB.Scalar("SELECT count(*) FROM attachments WHERE data IS NULL AND size>0", {}, 0), 20);
  const auto After = ReadAll(DB);
  ASSERT_EQ(After.size(), Read.size());
  for (size_t I = 0; I < Read.size(); ++I) {
    const TMsgFull &B = Read[I].first, &A = After[I].first;
    EXPECT_EQ(A.Summary.Subject, B.Summary.Subject);
    EXPECT_EQ(A.BodyText, B.BodyText);
    EXPECT_EQ(A.BodyHtml, B.BodyHtml);
    EXPECT_EQ(After[I].second, Read[I].second) << "raw of " << B.Summary.ID;
    ASSERT_EQ(A.Attachments.size(), B.Attachments.size());
    for (size_t J = 0; J < A.Attachments.size(); ++J) {
      EXPECT_EQ(A.Attachments[J].FileName, B.Attachments[J].FileName);
      EXPECT_EQ(A.Attachments[J].Data, B.Attachments[J].Data) << "message " << B.Summary.ID << " #" << J;
    }
  }
  for (size_t I = 0; I < C.size(); ++I)
    EXPECT_EQ(Ids(DB.GetMessageList(C[I].Folder, C[I].Words, C[I].Filter, C[I].Scope, C[I].Account, C[I].Deep)),
              Found[I])
        << C[I].Words;
}
