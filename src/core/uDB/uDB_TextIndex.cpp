// uDB_TextIndex.cpp — the trigram index over the searched fields of every message.
//
// msg_fts is a contentless FTS5 table (rowid = messages.id) with one column per searched field,
// filled with the fields' text folded to lower case for ASCII letters only (SQLite's lower()), and
// tokenized case-sensitively into trigrams. A quoted phrase of three or more characters then
// matches exactly the rows whose field contains it as LIKE '%word%' does: same substrings, same
// case folding, no field boundary crossed. Attachment names share one column, one name a line.
//
// Being contentless, a row leaves the index with its original values: they are read back from the
// message's rows just before those go. Messages are indexed when stored; older ones (a store from
// before the index, rows written behind the store's back) form a backlog above the persisted
// cursor that BuildTextIndex works off and that searches scan meanwhile.
#include <algorithm>

#include "uDB.h"

namespace {

const char* const SourceColumns =
    "m.id, lower(m.subject), lower(m.from_name), lower(m.from_addr), lower(m.to_list), lower(m.cc_list), "
    "lower(m.bcc_list), lower(m.reply_to), lower(m.snippet), lower(m.body_text), lower(m.body_html), "
    "lower(s.txt), (SELECT group_concat(n, char(10)) FROM (SELECT lower(a.filename) n FROM attachments a "
    "WHERE a.message_id=m.id ORDER BY a.id))";

const char* const IndexColumns =
    "subject, from_name, from_addr, to_list, cc_list, bcc_list, reply_to, snippet, body_text, body_html, txt, "
    "filenames";

std::string SourceSelect(const std::string& Condition) {
  return std::string("SELECT ") + SourceColumns +
         " FROM messages m LEFT JOIN msg_search s ON s.message_id=m.id WHERE " + Condition;
}

const char* const CursorKey = "text_index_cursor";

}  // namespace

const char* const TMailDB::TextIndexSchema =
    "CREATE VIRTUAL TABLE IF NOT EXISTS msg_fts USING fts5(subject, from_name, from_addr, to_list, cc_list, "
    "bcc_list, reply_to, snippet, body_text, body_html, txt, filenames, content='', "
    "tokenize='trigram case_sensitive 1')";

const char* const TMailDB::TextIndexed = "EXISTS(SELECT 1 FROM msg_fts_docsize d WHERE d.id=m.id)";

void TMailDB::IndexText(const std::string& Condition, const TArgs& Args) {
  Exec(std::string("INSERT INTO msg_fts(rowid, ") + IndexColumns + ") " +
           SourceSelect("(" + Condition + ") AND NOT " + TextIndexed),
       Args);
}

void TMailDB::UnindexText(const std::string& Condition, const TArgs& Args) {
  Exec(std::string("INSERT INTO msg_fts(msg_fts, rowid, ") + IndexColumns + ") SELECT 'delete', * FROM (" +
           SourceSelect("(" + Condition + ") AND " + TextIndexed) + ")",
       Args);
}

void TMailDB::ReindexText(int32_t ID, const std::function<void()>& Change) {
  TWriteScope Scope(*this);
  UnindexText("m.id=:p0", {ID});
  Change();
  IndexText("m.id=:p0", {ID});
  Scope.Release();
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

void TMailDB::NoteIndexed(int32_t ID) {
  if (FTextCursor < 0 || FTextCursor >= ID) return;
  if (Scalar("SELECT 1 FROM messages WHERE id>:p0 AND id<:p1 LIMIT 1", {FTextCursor, ID}, 0) == 0)
    FTextCursor = ID;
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
  std::vector<std::pair<int32_t, bool>> Rows;  // id, has a search row
  for (auto Q = Open("SELECT m.id, EXISTS(SELECT 1 FROM msg_search s WHERE s.message_id=m.id) FROM messages m "
                     "WHERE m.id>:p0 ORDER BY m.id LIMIT :p1",
                     {From, MaxCount});
       !Q->Eof(); Q->Next())
    Rows.emplace_back((int32_t)Q->AsInt(0), Q->AsInt(1) != 0);
  if (Rows.empty()) return 0;
  TWriteScope Scope(*this);
  int32_t Done = 0;
  for (const auto& [ID, HasSearchRow] : Rows) {
    TMsgFull M;
    // An old store may lack the search text too; writing it indexes the message.
    if (!HasSearchRow)
      WriteSearchRow(ID, GetMessage(ID, M, true) ? MakeSearchText(M) : std::string());
    else
      IndexText("m.id=:p0", {ID});
    ++Done;
  }
  Exec("INSERT OR REPLACE INTO store_state(key, value) VALUES(:p0, :p1)", {CursorKey, Rows.back().first});
  Scope.Release();
  FTextCursor = Rows.back().first;
  Commit();
  return Done;
}

void TMailDB::RebuildTextIndex() {
  TWriteScope Scope(*this);
  Exec("INSERT INTO msg_fts(msg_fts) VALUES('delete-all')");
  Exec("INSERT OR REPLACE INTO store_state(key, value) VALUES(:p0, 0)", {CursorKey});
  FTextCursor = -1;
  Scope.Release();
  Commit();
}
