// uDB_TextIndex.cpp — the trigram index over the searched fields of every message.
//
// msg_fts is a contentless FTS5 table (rowid = messages.id) with one column per searched field,
// filled with the fields' text folded to lower case for ASCII letters only (SQLite's lower()), and
// tokenized case-sensitively into trigrams. A quoted phrase of three or more characters then
// matches exactly the rows whose field contains it as LIKE '%word%' does: same substrings, same
// case folding, no field boundary crossed. Attachment names share one column, one name a line.
//
// Being contentless, a row leaves the index with its original values: they are read back from the
// message's rows just before those go. New messages, like those of a store from before the index
// or rows written behind the store's back, form a backlog above the persisted cursor that
// BuildTextIndex takes in by batches (one index segment per batch, not per message), and that
// searches scan meanwhile.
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
  Exec("INSERT OR REPLACE INTO store_state(key, value) VALUES(:p0, 0)", {CursorKey});
  FTextCursor = -1;
  Scope.Release();
  Commit();
}
