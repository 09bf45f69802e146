// uDB_TextIndex.cpp — the word index over every message's searched text.
//
// msg_fts is a contentless FTS5 table (rowid = messages.id, 'ascii' tokenizer) with a column per searched field, the raw message
// (without its base64 bodies) and the text attachments; every value goes in folded (uDB_SearchFold.h).
// msg_terms holds every term ever indexed, and msg_terms_fts its trigrams, so the terms that contain
// a piece of a search word are found without reading the index's terms one by one. A word without
// separators is answered exactly by the rows holding one of its terms; any other word gets the rows
// holding its pieces as consecutive terms (or at least each of them), which the search then checks
// with LIKE as the scan does.
//
// Being contentless, a row leaves the index with its original values: they are made again from the
// message just before it goes, so the row an insert brings (MakeIndexRow, from the message about to
// be stored) must be the one ForEachTextRow makes from the stored message. Messages without a row,
// those of a store from before the index or rows written behind the store's back, form a backlog
// above the persisted cursor that BuildTextIndex takes in by batches, and that searches scan meanwhile.
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <unordered_set>

#include "uDB.h"
#include "uDB_SearchFold.h"

namespace {

using namespace SearchFold;

constexpr size_t RawHeadBytes = 300000;  // what the raw fallback reads of a message
// A piece found in more terms than this narrows too little to be worth a query of them all.
constexpr size_t MaxTermsPerPiece = 3000;
// A phrase is looked up once for each term its first piece can end; beyond this many, piece by piece.
constexpr size_t MaxPhraseStarts = 32;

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

std::string Quoted(std::string_view Term) { return "\"" + std::string(Term) + "\""; }

// One message's values for the index, from the store's rows or from a message about to be stored:
// both must give the same values, as a row leaves the contentless index only with them.
class TIndexRowMaker {
public:
  TIndexRowMaker() : FCols(ColumnCount) {}
  void Field(int I, std::string_view Text) { FCols[I] = IndexForm(Folded(Text)); }  // SourceSelect's order
  void Attachment(const std::string* FileName, const std::string* Text) {
    if (FileName) AppendFolded(FNames.append(FNames.empty() ? "" : "\n"), *FileName);
    if (Text) AppendFolded(FTexts.append(FTexts.empty() ? "" : "\n"), *Text);
  }
  std::vector<std::string> Finish(std::string_view Raw) {
    FCols[11] = IndexForm(FNames);
    FCols[14] = IndexForm(FTexts);
    FCols[12] = IndexForm(Folded(RawSearchText(Raw)));
    if (Raw.size() > RawHeadBytes)
      FCols[13] = std::string(LongRawMark) + " " + IndexForm(Folded(RawSearchText(Raw.substr(0, RawHeadBytes))));
    return std::move(FCols);
  }

private:
  std::vector<std::string> FCols;
  std::string FNames, FTexts;
};

// The terms msg_terms learns from a row; the mark of a long raw message is none.
template <class F>
void ForEachRowTerm(const std::vector<std::string>& Cols, F&& Fn) {
  for (const std::string& C : Cols)
    ForEachTerm(C, [&](std::string_view T) {
      if ((unsigned char)T[0] != 0xff) Fn(T);
    });
}

bool StartsWithNoCase(const std::string& S, const char* Prefix) {
  for (size_t I = 0; Prefix[I]; ++I)
    if (I >= S.size() || std::tolower((unsigned char)S[I]) != Prefix[I]) return false;
  return true;
}


}  // namespace

const char* const TMailDB::TextIndexSchema =
    "CREATE VIRTUAL TABLE IF NOT EXISTS msg_fts USING fts5(subject, from_name, from_addr, to_list, cc_list, "
    "bcc_list, reply_to, snippet, body_text, body_html, txt, filenames, raw, rawhead, attdata, content='', "
    "tokenize='ascii');"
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
  std::vector<TIndexRowMaker> Rows;
  for (auto Q = Open(SourceSelect + Condition, Args); !Q->Eof(); Q->Next()) {
    IDs.push_back(Q->AsInt(0));
    Rows.emplace_back();
    for (int I = 0; I < SourceFields; ++I) Rows.back().Field(I, Q->AsText(I + 1));
  }
  for (size_t R = 0; R < IDs.size(); ++R) {
    for (auto Q = Open("SELECT filename, CASE WHEN mime LIKE 'text/%' OR mime LIKE 'message/%' THEN "
                       "CAST(data AS TEXT) END FROM attachments WHERE message_id=:p0 ORDER BY id",
                       {IDs[R]});
         !Q->Eof(); Q->Next()) {
      const std::string Name = Q->AsText(0), Text = Q->AsText(1);
      Rows[R].Attachment(Q->IsNull(0) ? nullptr : &Name, Q->IsNull(1) ? nullptr : &Text);
    }
    std::vector<std::string> Cols = Rows[R].Finish(GetRaw((int32_t)IDs[R]));
    Fn(IDs[R], Cols);
  }
}

void TMailDB::MakeIndexRow(const TMsgFull& M, const std::string& Raw, TInsertPrep& Prep) {
  const TMsgSummary& S = M.Summary;
  TIndexRowMaker Row;
  const std::string Txt = " " + Prep.SearchText;  // as WriteSearchRow stores it
  const std::string* Fields[SourceFields] = {&S.Subject, &S.FromName, &S.FromAddr, &S.ToList,  &M.CcList, &M.BccList,
                                             &M.ReplyTo, &S.Snippet,  &M.BodyText, &M.BodyHtml, &Txt};
  for (int I = 0; I < SourceFields; ++I) Row.Field(I, *Fields[I]);
  for (size_t I = 0; I < M.Attachments.size(); ++I) {
    const TAttachment& A = M.Attachments[I];
    // InsertMessage keeps the bytes of text and attached messages; those the query above reads.
    const bool Text = StartsWithNoCase(A.MimeType, "text/") || StartsWithNoCase(A.MimeType, "message/");
    const bool Kept = !(I < Prep.InRaw.size() && Prep.InRaw[I]);
    Row.Attachment(&A.FileName, Text && Kept ? &A.Data : nullptr);
  }
  Prep.IndexRow = Row.Finish(Raw);
  TTermSet Terms;
  ForEachRowTerm(Prep.IndexRow, [&](std::string_view T) {
    if (Terms.find(T) == Terms.end()) Terms.emplace(T);
  });
  Prep.IndexTerms.assign(std::make_move_iterator(Terms.begin()), std::make_move_iterator(Terms.end()));
}

namespace {

std::string StageInsertSQL() {
  std::string SQL = "INSERT INTO temp.text_stage(cmd, id";
  for (int I = 0; I < ColumnCount; ++I) SQL += ", c" + std::to_string(I);
  SQL += ") VALUES(:p0";
  for (int I = 0; I <= ColumnCount; ++I) SQL += ", :p" + std::to_string(I + 1);
  return SQL + ")";
}

}  // namespace

void TMailDB::StageIndexRow(int32_t ID, TInsertPrep& Prep) {
  if (Prep.IndexRow.size() != (size_t)ColumnCount) return;  // left to BuildTextIndex
  FStagedRows.emplace_back(ID, std::move(Prep.IndexRow));
  for (std::string& T : Prep.IndexTerms)
    if (FStagedTerms.find(T) == FStagedTerms.end()) FStagedTerms.emplace(std::move(T));
  if (FStagedRows.size() >= FIndexRowsPerStatement) IndexStagedRows();
}

// The staged new rows in one statement: one segment of the index for all of them. Bound by
// position, as thousands of named parameters would be looked up one by one.
void TMailDB::InsertStagedRows() {
  if (FStagedRows.empty()) return;
  std::string SQL = std::string("INSERT INTO msg_fts(rowid, ") + IndexColumns + ") VALUES";
  std::string Row = "(?";
  for (int I = 0; I < ColumnCount; ++I) Row += ",?";
  Row += ")";
  for (size_t R = 0; R < FStagedRows.size(); ++R) SQL += (R ? "," : "") + Row;
  std::vector<std::pair<int32_t, std::vector<std::string>>> Rows;
  Rows.swap(FStagedRows);
  TPrepared P(*this, SQL);
  sqlite3_stmt* const Stmt = P.Stmt;
  int Idx = 0;
  for (const auto& [ID, Cols] : Rows) {
    if (sqlite3_bind_int64(Stmt, ++Idx, ID) != SQLITE_OK) Fail("bind index row");
    for (const std::string& C : Cols)
      if (sqlite3_bind_text64(Stmt, ++Idx, C.data(), C.size(), SQLITE_STATIC, SQLITE_UTF8) != SQLITE_OK)
        Fail("bind index row");
  }
  if (sqlite3_step(Stmt) != SQLITE_DONE) Fail("index rows");
}

void TMailDB::IndexStagedRows() {
  if (FStagedRows.empty()) return;
  TWriteScope Scope(*this);
  InsertStagedRows();
  FlushStagedText();
  // The new rows usually follow the cursor without a gap: it moves past them.
  const int64_t From = TextIndexCursor();
  const int64_t Gap = Scalar("SELECT min(m.id) FROM messages m WHERE m.id>:p0 AND NOT " + std::string(TextIndexed),
                             {From}, -1);
  const int64_t To = std::max(From, Gap > 0 ? Gap - 1 : Scalar("SELECT max(id) FROM messages", {}, 0));
  if (To > Scalar("SELECT value FROM store_state WHERE key=:p0", {CursorKey}, 0))
    Exec("INSERT OR REPLACE INTO store_state(key, value) VALUES(:p0, :p1)", {CursorKey, To});
  Scope.Release();
  FTextCursor = To;
}

void TMailDB::StageText(const std::string& Condition, const TArgs& Args, bool Delete) {
  // Rows the inserts staged go in first: Condition's "indexed or not" must see them.
  IndexStagedRows();
  static const std::string SQL = StageInsertSQL();
  ForEachTextRow(Condition, Args, [&](int64_t ID, std::vector<std::string>& Cols) {
    if (!Delete)
      ForEachRowTerm(Cols, [&](std::string_view T) {
        if (FStagedTerms.find(T) == FStagedTerms.end()) FStagedTerms.emplace(T);
      });
    TArgs Values{Delete ? TParam("delete") : TParam(), ID};
    for (auto& C : Cols) Values.emplace_back(std::move(C));
    Exec(SQL, Values);
  });
}

// Everything staged goes into the index in one statement each: FTS5 writes what a statement added
// as a segment of its own when the next one begins, so one statement a message would make one
// segment a message.
void TMailDB::FlushStagedText() {
  std::string Cols;
  for (int I = 0; I < ColumnCount; ++I) Cols += ", c" + std::to_string(I);
  Exec(std::string("INSERT INTO msg_fts(msg_fts, rowid, ") + IndexColumns + ") SELECT cmd, id" + Cols +
       " FROM temp.text_stage ORDER BY seq");
  Exec("DELETE FROM temp.text_stage");
  TTermSet Terms;
  Terms.swap(FStagedTerms);
  if (Terms.empty()) return;
  const int64_t Before = Scalar("SELECT coalesce(max(id), 0) FROM msg_terms", {}, 0);
  for (const std::string& T : Terms) Exec("INSERT OR IGNORE INTO msg_terms(term) VALUES(:p0)", {T});
  Exec("INSERT INTO msg_terms_fts(rowid, term) SELECT id, term FROM msg_terms WHERE id>:p0", {Before});
}

void TMailDB::IndexText(const std::string& Condition, const TArgs& Args) {
  StageText("(" + Condition + ") AND NOT " + std::string(TextIndexed), Args, false);
  FlushStagedText();
}

void TMailDB::UnindexText(const std::string& Condition, const TArgs& Args) {
  StageText("(" + Condition + ") AND " + std::string(TextIndexed), Args, true);
  FlushStagedText();
}

namespace {

// A run of word bytes of a folded search word, and what the text around it tells of the term it
// lies in: Left, something before it (so a term starts with it); Right, something after it (a term
// ends with it); both, a whole term.
struct TPiece {
  std::string_view Text;
  bool Left = false, Right = false;
  bool Usable = false;
  std::vector<std::string> Terms;  // without Left: the terms that contain it (end with it, if Right)
  bool Contained() const { return !Left; }
};

std::vector<TPiece> SplitPieces(std::string_view F) {
  std::vector<TPiece> R;
  for (size_t I = 0; I < F.size();) {
    while (I < F.size() && !IsWordByte((unsigned char)F[I])) ++I;
    const size_t B = I;
    while (I < F.size() && IsWordByte((unsigned char)F[I])) ++I;
    if (I > B) R.push_back({F.substr(B, I - B), B > 0, I < F.size()});
  }
  return R;
}

std::string AnyOf(const std::vector<std::string>& Terms) {
  std::string E;
  for (const std::string& T : Terms) E += (E.empty() ? "" : " OR ") + Quoted(T);
  return E.empty() ? std::string(NoTerm) : E;
}

std::string PieceExpr(const TPiece& P) {
  if (P.Contained()) return AnyOf(P.Terms);
  return Quoted(P.Text) + (P.Right ? "" : " *");
}

}  // namespace

bool TMailDB::WordMatch(const std::string& Word, std::string& Expr, bool& Exact) {
  Expr.clear();
  Exact = false;
  std::string F;
  if (!AppendFolded(F, Word)) return false;  // LIKE would end the pattern at the NUL
  std::vector<TPiece> Pieces = SplitPieces(F);
  for (TPiece& P : Pieces) {
    if (P.Left && P.Right) {
      P.Usable = P.Text.size() <= MaxTermBytes;  // a whole term
    } else if (CharCount(P.Text) < 3 || P.Text.size() > WindowStep) {
      // too short to look up by trigrams, or too long to lie whole in one term
    } else if (P.Left) {
      P.Usable = true;  // the start of a term
    } else {
      for (auto Q = Open("SELECT t.term FROM msg_terms t WHERE t.id IN (SELECT rowid FROM msg_terms_fts "
                         "WHERE msg_terms_fts MATCH :p0) LIMIT :p1",
                         {Quoted(P.Text), (int64_t)MaxTermsPerPiece + 1});
           !Q->Eof(); Q->Next()) {
        std::string T = Q->AsText(0);
        const size_t At = T.size() < P.Text.size() ? std::string::npos
                          : P.Right                ? T.size() - P.Text.size()
                                                   : T.find(P.Text);
        if (At != std::string::npos && T.compare(At, P.Text.size(), P.Text) == 0) P.Terms.push_back(std::move(T));
      }
      P.Usable = P.Terms.size() <= MaxTermsPerPiece;
    }
  }
  if (Pieces.size() == 1) {
    if (!Pieces[0].Usable) return false;
    Expr = PieceExpr(Pieces[0]);
    Exact = !Pieces[0].Left && !Pieces[0].Right;
    return true;
  }
  // Usable pieces one after the other are consecutive terms: a phrase, one for each term the first
  // can end. Otherwise every usable piece somewhere.
  size_t First = 0, Last = Pieces.size();
  while (First < Pieces.size() && !Pieces[First].Usable) ++First;
  while (Last > First && !Pieces[Last - 1].Usable) --Last;
  if (First == Last) return false;
  const bool Chain = Last - First >= 2 &&
                     std::all_of(Pieces.begin() + First, Pieces.begin() + Last, [](const TPiece& P) { return P.Usable; }) &&
                     (!Pieces[First].Contained() || Pieces[First].Terms.size() <= MaxPhraseStarts);
  if (Chain) {
    std::string Tail;
    for (size_t I = First + 1; I < Last; ++I) Tail += " " + std::string(Pieces[I].Text);
    const std::string Star = Pieces[Last - 1].Right ? "" : " *";
    std::vector<std::string> Starts;
    if (Pieces[First].Contained()) Starts = Pieces[First].Terms;
    else Starts.emplace_back(Pieces[First].Text);
    for (const std::string& S : Starts) Expr += (Expr.empty() ? "" : " OR ") + Quoted(S + Tail) + Star;
    if (Expr.empty()) Expr = NoTerm;
    return true;
  }
  for (const TPiece& P : Pieces)
    if (P.Usable) Expr += (Expr.empty() ? "(" : " AND (") + PieceExpr(P) + ")";
  return true;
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
  return BuildTextIndexUntil(MaxCount, std::chrono::steady_clock::time_point::max(), true);
}

int32_t TMailDB::BuildTextIndexUntil(int32_t MaxCount, std::chrono::steady_clock::time_point Deadline,
                                     bool AtLeastOne) {
  // A message without its search row yet is indexed without it; writing the row later reindexes it.
  // Past the deadline no further step starts (an untimed call takes one step for all); the steps
  // go into one transaction.
  IndexStagedRows();
  const bool Timed = Deadline != std::chrono::steady_clock::time_point::max();
  const int32_t Step = Timed ? 2 : MaxCount;
  int32_t Done = 0;
  int64_t Cursor = TextIndexCursor();
  std::optional<TWriteScope> Scope;
  while (Done < MaxCount && ((Done == 0 && AtLeastOne) || std::chrono::steady_clock::now() < Deadline)) {
    const int64_t From = Cursor;
    int64_t Last = 0;
    int32_t N = 0;
    {
      auto Q = Open("SELECT count(*), max(id) FROM (SELECT id FROM messages WHERE id>:p0 ORDER BY id LIMIT :p1)",
                    {From, std::min(Step, MaxCount - Done)});
      N = (int32_t)Q->AsInt(0);
      Last = Q->AsInt(1);
    }
    if (N == 0) break;
    if (!Scope) Scope.emplace(*this);
    StageText("m.id>:p0 AND m.id<=:p1 AND NOT " + std::string(TextIndexed), {From, Last}, false);
    FlushStagedText();
    Exec("INSERT OR REPLACE INTO store_state(key, value) VALUES(:p0, :p1)", {CursorKey, Last});
    Cursor = Last;
    Done += N;
  }
  if (!Scope) return 0;
  Scope->Release();
  FTextCursor = Cursor;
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
  std::string Cols;
  for (int I = 0; I < ColumnCount; ++I) Cols += ", c" + std::to_string(I);
  ExecDirect(("CREATE TEMP TABLE text_stage(seq INTEGER PRIMARY KEY, cmd TEXT, id INTEGER" + Cols + ")").c_str());
}
