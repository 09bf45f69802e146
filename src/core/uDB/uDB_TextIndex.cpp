// uDB_TextIndex.cpp — the word index over every message's searched text.
//
// msg_fts is a contentless FTS5 table (rowid = messages.id, 'ascii' tokenizer, detail=column: which
// rows and columns hold a term, no positions) with a column per searched field, the raw message
// (without its base64 bodies) and the text attachments; every value goes in folded (uDB_SearchFold.h).
// msg_terms holds every term ever indexed, and msg_terms_fts its trigrams, so the terms that contain
// a piece of a search word are found without reading the index's terms one by one. A word without
// separators is answered exactly by the rows holding one of its terms; any other word gets the rows
// holding all its pieces, which the search then checks with LIKE as the scan does.
//
// Being contentless, a row leaves the index with its original values: they are made again from the
// message just before it goes. New messages, like those of a store from before the index or rows
// written behind the store's back, form a backlog above the persisted cursor that BuildTextIndex
// takes in by batches, and that searches scan meanwhile.
#include <sqlite3.h>

#include <algorithm>
#include <unordered_set>

#include "uDB.h"
#include "uDB_SearchFold.h"

namespace {

using namespace SearchFold;

constexpr size_t RawHeadBytes = 300000;  // what the raw fallback reads of a message
// A piece found in more terms than this narrows too little to be worth a query of them all.
constexpr size_t MaxTermsPerPiece = 3000;

// Marks the rows whose rawhead column holds the start of a longer raw message; 0xff never occurs in
// folded text, so no search word can name it.
const char* const LongRawMark = "\xff" "long";
const char* const NoTerm = "\"\xff\"";  // an expression no row matches

const char* const FieldColumns =
    "subject from_name from_addr to_list cc_list bcc_list reply_to snippet body_text body_html txt filenames";

const char* const IndexColumns =
    "subject, from_name, from_addr, to_list, cc_list, bcc_list, reply_to, snippet, body_text, body_html, txt, "
    "filenames, raw, rawhead, attdata";
constexpr int ColumnCount = 15;

const char* const SourceSelect =
    "SELECT m.id, m.subject, m.from_name, m.from_addr, m.to_list, m.cc_list, m.bcc_list, m.reply_to, m.snippet, "
    "m.body_text, m.body_html, s.txt FROM messages m LEFT JOIN msg_search s ON s.message_id=m.id WHERE ";
constexpr int SourceFields = 11;  // the text columns of SourceSelect after the id

const char* const CursorKey = "text_index_cursor";

std::string InsertStatement(bool Delete) {
  std::string SQL = std::string("INSERT INTO msg_fts(") + (Delete ? "msg_fts, " : "") + "rowid, " + IndexColumns +
                    ") VALUES(" + (Delete ? "'delete', " : "");
  for (int I = 0; I <= ColumnCount; ++I) SQL += (I ? ", :p" : ":p") + std::to_string(I);
  return SQL + ")";
}

std::string Quoted(std::string_view Term) { return "\"" + std::string(Term) + "\""; }

}  // namespace

const char* const TMailDB::TextIndexSchema =
    "CREATE VIRTUAL TABLE IF NOT EXISTS msg_fts USING fts5(subject, from_name, from_addr, to_list, cc_list, "
    "bcc_list, reply_to, snippet, body_text, body_html, txt, filenames, raw, rawhead, attdata, content='', "
    "detail=column, tokenize='ascii');"
    "CREATE TABLE IF NOT EXISTS msg_terms(id INTEGER PRIMARY KEY, term TEXT NOT NULL UNIQUE);"
    "CREATE VIRTUAL TABLE IF NOT EXISTS msg_terms_fts USING fts5(term, content='', "
    "tokenize='trigram case_sensitive 1')";

const char* const TMailDB::TextIndexed = "EXISTS(SELECT 1 FROM msg_fts_docsize d WHERE d.id=m.id)";

void TMailDB::DropOldTextIndex() {
  // The trigram index of the layout before: the word index is built anew in its place.
  if (Scalar("SELECT count(*) FROM sqlite_master WHERE name='msg_fts' AND sql LIKE '%trigram%'", {}, 0) == 0) return;
  ExecDirect("DROP TABLE msg_fts");
  Exec("DELETE FROM store_state WHERE key=:p0", {CursorKey});
  FTextCursor = -1;
}

// The index's values for each message matching Condition, in the columns' order.
void TMailDB::ForEachTextRow(const std::string& Condition, const TArgs& Args,
                             const std::function<void(int64_t, std::vector<std::string>&)>& Fn) {
  std::vector<int64_t> IDs;
  std::vector<std::vector<std::string>> Rows;
  for (auto Q = Open(SourceSelect + Condition, Args); !Q->Eof(); Q->Next()) {
    IDs.push_back(Q->AsInt(0));
    std::vector<std::string> Cols(ColumnCount);
    for (int I = 0; I < SourceFields; ++I) Cols[I] = IndexForm(Folded(Q->AsText(I + 1)));
    Rows.push_back(std::move(Cols));
  }
  for (size_t R = 0; R < IDs.size(); ++R) {
    std::vector<std::string>& Cols = Rows[R];
    std::string Names, Texts;
    for (auto Q = Open("SELECT filename, CASE WHEN mime LIKE 'text/%' OR mime LIKE 'message/%' THEN "
                       "CAST(data AS TEXT) END FROM attachments WHERE message_id=:p0 ORDER BY id",
                       {IDs[R]});
         !Q->Eof(); Q->Next()) {
      if (!Q->IsNull(0)) AppendFolded(Names.append(Names.empty() ? "" : "\n"), Q->AsText(0));
      if (!Q->IsNull(1)) AppendFolded(Texts.append(Texts.empty() ? "" : "\n"), Q->AsText(1));
    }
    Cols[11] = IndexForm(Names);
    Cols[14] = IndexForm(Texts);
    const std::string Raw = GetRaw((int32_t)IDs[R]);
    Cols[12] = IndexForm(Folded(RawSearchText(Raw)));
    if (Raw.size() > RawHeadBytes)
      Cols[13] = std::string(LongRawMark) + " " +
                 IndexForm(Folded(RawSearchText(std::string_view(Raw).substr(0, RawHeadBytes))));
    Fn(IDs[R], Cols);
  }
}

void TMailDB::IndexText(const std::string& Condition, const TArgs& Args) {
  const std::string Insert = InsertStatement(false);
  std::unordered_set<std::string> Terms;
  ForEachTextRow("(" + Condition + ") AND NOT " + std::string(TextIndexed), Args,
                 [&](int64_t ID, std::vector<std::string>& Cols) {
                   for (int I = 0; I < ColumnCount; ++I)
                     ForEachTerm(Cols[I], [&](std::string_view T) {
                       if ((unsigned char)T[0] != 0xff) Terms.emplace(T);
                     });
                   TArgs Values{ID};
                   for (auto& C : Cols) Values.emplace_back(std::move(C));
                   Exec(Insert, Values);
                 });
  if (Terms.empty()) return;
  const int64_t Before = Scalar("SELECT coalesce(max(id), 0) FROM msg_terms", {}, 0);
  for (const std::string& T : Terms) Exec("INSERT OR IGNORE INTO msg_terms(term) VALUES(:p0)", {T});
  Exec("INSERT INTO msg_terms_fts(rowid, term) SELECT id, term FROM msg_terms WHERE id>:p0", {Before});
}

void TMailDB::UnindexText(const std::string& Condition, const TArgs& Args) {
  const std::string Delete = InsertStatement(true);
  ForEachTextRow("(" + Condition + ") AND " + std::string(TextIndexed), Args,
                 [&](int64_t ID, std::vector<std::string>& Cols) {
                   TArgs Values{ID};
                   for (auto& C : Cols) Values.emplace_back(std::move(C));
                   Exec(Delete, Values);
                 });
}

bool TMailDB::WordMatch(const std::string& Word, std::string& Expr, bool& Exact) {
  Expr.clear();
  Exact = false;
  std::string F;
  if (!AppendFolded(F, Word)) return false;  // LIKE would end the pattern at the NUL
  size_t Pieces = 0;
  bool Whole = false;
  for (size_t I = 0; I < F.size();) {
    while (I < F.size() && !IsWordByte((unsigned char)F[I])) ++I;
    const size_t B = I;
    while (I < F.size() && IsWordByte((unsigned char)F[I])) ++I;
    if (I == B) break;
    ++Pieces;
    const std::string_view P = std::string_view(F).substr(B, I - B);
    const bool Left = B > 0, Right = I < F.size();
    std::string E;
    if (Left && Right) {
      if (P.size() <= MaxTermBytes) E = Quoted(P);  // a whole term
    } else if (CharCount(P) < 3 || P.size() > WindowStep) {
      // too short to look up by trigrams, or too long to lie in one term
    } else if (Left) {
      E = Quoted(P) + " *";  // the start of a term
    } else {
      std::vector<std::string> Found;
      for (auto Q = Open("SELECT t.term FROM msg_terms t WHERE t.id IN (SELECT rowid FROM msg_terms_fts "
                         "WHERE msg_terms_fts MATCH :p0) LIMIT :p1",
                         {Quoted(P), (int64_t)MaxTermsPerPiece + 1});
           !Q->Eof(); Q->Next()) {
        std::string T = Q->AsText(0);
        const size_t At = Right ? T.size() - std::min(T.size(), P.size()) : T.find(P);
        if (T.size() >= P.size() && At != std::string::npos && T.compare(At, P.size(), P) == 0)
          Found.push_back(std::move(T));
      }
      if (Found.size() <= MaxTermsPerPiece) {
        for (const std::string& T : Found) E += (E.empty() ? "" : " OR ") + Quoted(T);
        if (E.empty()) E = NoTerm;
        Whole = !Left && !Right;
      }
    }
    if (!E.empty()) Expr += (Expr.empty() ? "(" : " AND (") + E + ")";
  }
  Exact = Whole && Pieces == 1;
  return !Expr.empty();
}

std::string TMailDB::TextMatch(const std::string& Expr, TTextColumns Columns) {
  switch (Columns) {
    case tcFields: return "{" + std::string(FieldColumns) + "} : (" + Expr + ")";
    case tcDeep: return "{" + std::string(FieldColumns) + " raw attdata} : (" + Expr + ")";
    default:
      // The raw fallback reads the first RawHeadBytes: all of a shorter message, the head of a longer one.
      return "(({raw} : (" + Expr + ")) NOT ({rawhead} : " + Quoted(LongRawMark) + ")) OR ({rawhead} : (" + Expr +
             "))";
  }
}

int64_t TMailDB::TextIndexCursor() {
  if (FTextCursor < 0) {
    int64_t C = Scalar("SELECT value FROM store_state WHERE key=:p0", {CursorKey}, 0);
    // Messages stored since the cursor was last written are indexed already: step over them.
    const int64_t FirstGap = Scalar("SELECT min(m.id) FROM messages m WHERE m.id>:p0 AND NOT " +
                                        std::string(TextIndexed),
                                    {C}, -1);
    FTextCursor = FirstGap > 0 ? FirstGap - 1 : std::max(C, Scalar("SELECT max(id) FROM messages", {}, 0));
  }
  return FTextCursor;
}

bool TMailDB::TextBacklog() {
  return TextIndexCursor() < Scalar("SELECT max(id) FROM messages", {}, 0);
}

int64_t TMailDB::TextBacklogCount() {
  return Scalar("SELECT count(*) FROM messages m WHERE m.id>:p0 AND NOT " + std::string(TextIndexed),
                {TextIndexCursor()}, 0);
}

int32_t TMailDB::BuildTextIndex(int32_t MaxCount) {
  if (MaxCount <= 0) return 0;
  const int64_t From = TextIndexCursor();
  // A message without its search row yet is indexed without it; writing the row later reindexes it.
  int64_t Last = 0;
  int32_t Done = 0;
  {
    auto Q = Open("SELECT count(*), max(id) FROM (SELECT id FROM messages WHERE id>:p0 ORDER BY id LIMIT :p1)",
                  {From, MaxCount});
    Done = (int32_t)Q->AsInt(0);
    Last = Q->AsInt(1);
  }
  if (Done == 0) return 0;
  TWriteScope Scope(*this);
  IndexText("m.id>:p0 AND m.id<=:p1", {From, Last});
  Exec("INSERT OR REPLACE INTO store_state(key, value) VALUES(:p0, :p1)", {CursorKey, Last});
  Scope.Release();
  FTextCursor = Last;
  Commit();
  return Done;
}

void TMailDB::RebuildTextIndex() {
  TWriteScope Scope(*this);
  Exec("INSERT INTO msg_fts(msg_fts) VALUES('delete-all')");
  Exec("INSERT INTO msg_terms_fts(msg_terms_fts) VALUES('delete-all')");
  Exec("DELETE FROM msg_terms");
  Exec("INSERT OR REPLACE INTO store_state(key, value) VALUES(:p0, 0)", {CursorKey});
  FTextCursor = -1;
  Scope.Release();
  Commit();
}

namespace {

// search_raw(X [, N]): RawSearchText of X's bytes (of its first N bytes), as the scan reads raw messages.
void SearchRawFunction(sqlite3_context* Ctx, int Argc, sqlite3_value** Argv) {
  if (sqlite3_value_type(Argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(Ctx);
    return;
  }
  const char* P = (const char*)sqlite3_value_blob(Argv[0]);
  size_t N = (size_t)sqlite3_value_bytes(Argv[0]);
  if (Argc > 1) N = std::min(N, (size_t)std::max<sqlite3_int64>(0, sqlite3_value_int64(Argv[1])));
  const std::string T = RawSearchText(std::string_view(P ? P : "", P ? N : 0));
  sqlite3_result_text64(Ctx, T.data(), T.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

}  // namespace

void TMailDB::RegisterSearchFunctions() {
  if (sqlite3_create_function_v2(FConn, "search_raw", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                 SearchRawFunction, nullptr, nullptr, nullptr) != SQLITE_OK)
    Fail("search_raw");
}
