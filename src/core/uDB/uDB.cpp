// uDB.cpp — connection, transaction, statement helpers, schema and settings rows.
#include "uDB.h"
#include "uDB_PackFiles.h"
#include "uDB_Text.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include "platform/sys/Ascii.h"
#include "platform/sys/Utf8.h"

TMailDB* MailDB = nullptr;

namespace {

constexpr size_t MaxIdleStatements = 256;
const char* const SchemaAccounts =
    "CREATE TABLE IF NOT EXISTS accounts(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, display_name TEXT, "
    "email TEXT, reply_to TEXT, organization TEXT, color INTEGER, in_proto INTEGER, in_host TEXT, in_port INTEGER, "
    "in_security INTEGER, in_user TEXT, in_pass TEXT, pop_leave INTEGER, smtp_host TEXT, smtp_port INTEGER, "
    "smtp_security INTEGER, smtp_auth INTEGER, smtp_user TEXT, smtp_pass TEXT, signature TEXT, sent_folder TEXT, "
    "drafts_folder TEXT, trash_folder TEXT, save_sent INTEGER, enabled INTEGER, sort_order INTEGER)";

const char* const SchemaFolders =
    "CREATE TABLE IF NOT EXISTS folders(id INTEGER PRIMARY KEY AUTOINCREMENT, account_id INTEGER, path TEXT, "
    "name TEXT, kind INTEGER, delim TEXT, sort_order INTEGER)";

const char* const SchemaMessages =
    "CREATE TABLE IF NOT EXISTS messages(id INTEGER PRIMARY KEY AUTOINCREMENT, account_id INTEGER, "
    "folder_id INTEGER, uid TEXT, message_id TEXT, in_reply_to TEXT, refs TEXT, subject TEXT, from_name TEXT, "
    "from_addr TEXT, to_list TEXT, cc_list TEXT, bcc_list TEXT, reply_to TEXT, date REAL, size INTEGER, "
    "is_read INTEGER DEFAULT 0, is_flagged INTEGER DEFAULT 0, is_answered INTEGER DEFAULT 0, "
    "is_forwarded INTEGER DEFAULT 0, label INTEGER DEFAULT 0, priority INTEGER DEFAULT 3, "
    "has_attach INTEGER DEFAULT 0, snippet TEXT, body_text TEXT, body_html TEXT, raw BLOB, draft_rtf BLOB)";

const char* const SchemaAttachments =
    "CREATE TABLE IF NOT EXISTS attachments(id INTEGER PRIMARY KEY AUTOINCREMENT, message_id INTEGER, "
    "filename TEXT, mime TEXT, size INTEGER, content_id TEXT, data BLOB)";

const char* const SchemaContacts =
    "CREATE TABLE IF NOT EXISTS contacts(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, email TEXT UNIQUE, "
    "use_count INTEGER DEFAULT 0, last_used REAL)";

// Creates a new database file private to the user before SQLite opens it; an existing file is left as it is.
void CreatePrivateFile(const std::string& FileName) {
  int Fd = ::open(FileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (Fd >= 0) ::close(Fd);
}

}  // namespace

TParam::TParam(const std::u16string& V) : FKind(pkText), FStr(Utf16ToUtf8(V)) {}

// ---- TQuery ----

TQuery::TQuery(TMailDB& DB, sqlite3_stmt* Stmt, std::string SQL) : FDB(DB), FStmt(Stmt), FSQL(std::move(SQL)) {}

TQuery::~TQuery() { FDB.Recycle(FSQL, FStmt); }

void TQuery::Step() {
  const int Rc = sqlite3_step(FStmt);
  if (Rc == SQLITE_ROW) {
    FEof = false;
  } else if (Rc == SQLITE_DONE) {
    FEof = true;
  } else {
    FEof = true;
    FDB.Fail("query");
  }
}

void TQuery::Next() {
  if (!FEof) Step();
}

int TQuery::FieldCount() const { return sqlite3_column_count(FStmt); }

int TQuery::FieldIndex(const char* Name) const {
  const int N = sqlite3_column_count(FStmt);
  for (int I = 0; I < N; ++I)
    if (EqualsNoCase(sqlite3_column_name(FStmt, I), Name)) return I;
  return -1;
}

int TQuery::Field(const char* Name) const {
  const int I = FieldIndex(Name);
  if (I < 0) throw EDatabaseError(std::string("Field not found: ") + Name);
  return I;
}

bool TQuery::IsNull(int Col) const { return FEof || sqlite3_column_type(FStmt, Col) == SQLITE_NULL; }
int64_t TQuery::AsInt(int Col) const { return FEof ? 0 : sqlite3_column_int64(FStmt, Col); }
double TQuery::AsFloat(int Col) const { return FEof ? 0 : sqlite3_column_double(FStmt, Col); }

std::string TQuery::AsText(int Col) const {
  if (FEof) return {};
  const unsigned char* P = sqlite3_column_text(FStmt, Col);
  return P ? std::string((const char*)P, (size_t)sqlite3_column_bytes(FStmt, Col)) : std::string();
}

std::string TQuery::AsBlob(int Col) const {
  if (FEof) return {};
  const void* P = sqlite3_column_blob(FStmt, Col);
  return P ? std::string((const char*)P, (size_t)sqlite3_column_bytes(FStmt, Col)) : std::string();
}

// ---- TMailDB ----

TMailDB::TMailDB(const std::string& FileName) : FFileName(FileName), FPacks(new TPackFiles(PackDir(FileName))) {
  CreatePrivateFile(FileName);
  const int Rc = sqlite3_open_v2(FileName.c_str(), &FConn, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  try {
    if (Rc != SQLITE_OK) Fail("open " + FileName);
    if (sqlite3_db_readonly(FConn, "main") == 1)
      throw EDatabaseError("attempt to write a readonly database: " + FileName, SQLITE_READONLY);
    sqlite3_busy_timeout(FConn, 5000);
    sqlite3_extended_result_codes(FConn, 1);
    ExecDirect("PRAGMA journal_mode=WAL");
    ExecDirect("PRAGMA synchronous=NORMAL");
    // A rolled-back transaction deleted nothing: the raw bytes it had given up stay.
    sqlite3_rollback_hook(FConn, [](void* DB) { static_cast<TMailDB*>(DB)->FDeadRaw.clear(); }, this);
    RegisterRawFunction();
    RegisterSearchFunctions();
    ExecDirect("BEGIN");
    CreateSchema();
    StartBackgroundCheckpoints();
  } catch (...) {
    sqlite3_close_v2(FConn);
    FConn = nullptr;
    throw;
  }
}

TMailDB::TMailDB(const std::string& FileName, TReadOnly)
    : FFileName(FileName), FPacks(new TPackFiles(PackDir(FileName))) {
  const int Rc = sqlite3_open_v2(FileName.c_str(), &FConn, SQLITE_OPEN_READONLY, nullptr);
  try {
    if (Rc != SQLITE_OK) Fail("open " + FileName);
    sqlite3_busy_timeout(FConn, 5000);
    sqlite3_extended_result_codes(FConn, 1);
    RegisterRawFunction();
    RegisterSearchFunctions();
  } catch (...) {
    sqlite3_close_v2(FConn);
    FConn = nullptr;
    throw;
  }
}

void TMailDB::Interrupt() { sqlite3_interrupt(FConn); }

void TMailDB::EndRead() {
  if (!sqlite3_get_autocommit(FConn)) ExecDirect("COMMIT");
  FTextCursor = -1;  // the indexer may have moved it
}

bool TMailDB::HasUncommittedWrites() { return sqlite3_txn_state(FConn, "main") == SQLITE_TXN_WRITE; }

TMailDB::~TMailDB() {
  if (!FConn) return;
  StopBackgroundCheckpoints();  // first, so closing below is the last connection and removes the log
  if (!sqlite3_get_autocommit(FConn)) {
    bool Flushed = true;
    try {
      IndexStagedRows();
    } catch (const EDatabaseError&) {
      // left to the indexer's backlog
    }
    try {
      FlushPacks();
    } catch (const EDatabaseError&) {
      Flushed = false;  // what points at bytes that may not be on disk is not committed
    }
    if (sqlite3_exec(FConn, Flushed ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK && Flushed)
      EraseDeadRaw();
  }
  for (auto& [SQL, Stmt] : FIdle) sqlite3_finalize(Stmt);
  sqlite3_close_v2(FConn);
}

void TMailDB::Fail(const std::string& What) {
  const int Code = FConn ? sqlite3_extended_errcode(FConn) : SQLITE_CANTOPEN;
  std::string Msg = FConn ? sqlite3_errmsg(FConn) : "out of memory";
  throw EDatabaseError(Msg + " (" + What + ")", Code);
}

void TMailDB::ExecDirect(const char* SQL) {
  char* Err = nullptr;
  if (sqlite3_exec(FConn, SQL, nullptr, nullptr, &Err) != SQLITE_OK) {
    const std::string Msg = Err ? Err : "error";
    sqlite3_free(Err);
    throw EDatabaseError(Msg + " (" + SQL + ")", sqlite3_extended_errcode(FConn));
  }
}

// A migration step that fails where the file already has the change ("duplicate column name",
// "... already exists"); any other failure, such as a view in a table's place, stops the open.
void TMailDB::ExecTolerant(const char* SQL) {
  try {
    ExecDirect(SQL);
  } catch (const EDatabaseError&) {
    const std::string Msg = sqlite3_errmsg(FConn);
    if (Msg.rfind("duplicate column name", 0) != 0 && Msg.find(" already exists") == std::string::npos) throw;
  }
}

// Raise with every change to the steps below: a store already at this version skips the creation and cleanup
// steps, which read whole tables.
constexpr int64_t SchemaVersion = 5;

void TMailDB::CreateSchema() {
  ExecDirect("PRAGMA secure_delete=ON");
  if (Scalar("PRAGMA user_version", {}, 0) == SchemaVersion) {
    MarkSentAndDraftsRead();
    ReclaimPackGarbage();
    Commit();
    return;
  }
  ExecDirect("CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY, value TEXT)");
  ExecDirect(SchemaAccounts);
  ExecTolerant("ALTER TABLE accounts ADD COLUMN sig_image BLOB");
  ExecTolerant("ALTER TABLE accounts ADD COLUMN sig_image_name TEXT");
  ExecTolerant("ALTER TABLE accounts ADD COLUMN sig_image_link TEXT");
  ExecTolerant("ALTER TABLE accounts ADD COLUMN auth_kind INTEGER DEFAULT 0");
  ExecTolerant("ALTER TABLE accounts ADD COLUMN oauth_provider TEXT DEFAULT ''");
  ExecDirect(SchemaFolders);
  ExecDirect("CREATE INDEX IF NOT EXISTS ix_folder_path ON folders(account_id, path)");
  ExecDirect(SchemaMessages);
  ExecTolerant("ALTER TABLE messages ADD COLUMN is_new INTEGER DEFAULT 0");
  // Each message's conversation; 0 for those of a store from before, threaded in the background (BuildThreads).
  ExecTolerant("ALTER TABLE messages ADD COLUMN thread_id INTEGER DEFAULT 0");
  ExecDirect("CREATE INDEX IF NOT EXISTS ix_msg_folder ON messages(folder_id, date)");
  ExecDirect("CREATE INDEX IF NOT EXISTS ix_msg_uid ON messages(folder_id, uid)");
  // The newest messages of the whole store or an account first: a search with many hits stops at its limit.
  ExecDirect("CREATE INDEX IF NOT EXISTS ix_msg_date ON messages(date)");
  // Message-ID look-ups of the synchronisation (is this message known to the account?) cost the
  // same in a large store as in a small one.
  ExecDirect("CREATE INDEX IF NOT EXISTS ix_msg_msgid ON messages(account_id, message_id)");
  // Folder and smart-view counts from the index alone, without reading every message row.
  ExecDirect("CREATE INDEX IF NOT EXISTS ix_msg_read ON messages(folder_id, is_read)");
  ExecDirect("CREATE INDEX IF NOT EXISTS ix_msg_flagged ON messages(is_flagged) WHERE is_flagged<>0");
  ExecDirect(SchemaAttachments);
  ExecDirect("CREATE INDEX IF NOT EXISTS ix_att_msg ON attachments(message_id)");
  ExecDirect("CREATE TABLE IF NOT EXISTS msg_search(message_id INTEGER PRIMARY KEY, txt TEXT)");
  ExecDirect("DELETE FROM msg_search WHERE message_id NOT IN (SELECT id FROM messages)");
  ExecDirect(SchemaContacts);
  ExecDirect("CREATE TABLE IF NOT EXISTS pending_flags(message_id INTEGER NOT NULL, flag TEXT NOT NULL, "
             "value INTEGER NOT NULL, unchanged_since INTEGER NOT NULL DEFAULT 0, "
             "refused INTEGER NOT NULL DEFAULT 0, PRIMARY KEY(message_id, flag))");
  ExecTolerant("ALTER TABLE pending_flags ADD COLUMN unchanged_since INTEGER NOT NULL DEFAULT 0");
  ExecTolerant("ALTER TABLE pending_flags ADD COLUMN refused INTEGER NOT NULL DEFAULT 0");
  // The store's own bookkeeping (the text index's cursor) and the index itself, which a store from
  // before it builds in the background (BuildSearchIndex).
  ExecDirect("CREATE TABLE IF NOT EXISTS store_state(key TEXT PRIMARY KEY, value)");
  DropOldTextIndex();
  ExecDirect(TextIndexSchema);
  // Where raw message bytes live when they are not in messages.raw (uDB_Packs.cpp).
  for (const char* const* Step = PackSchema; *Step; ++Step) ExecDirect(*Step);
  for (const char* const* Step = ThreadSchema; *Step; ++Step) ExecDirect(*Step);
  MarkSentAndDraftsRead();
  ReclaimPackGarbage();
  ExecDirect((std::string("PRAGMA user_version=") + std::to_string(SchemaVersion)).c_str());
  Commit();
}

// Every message in a sent or drafts folder counts as read; ix_msg_read finds the few that are not.
void TMailDB::MarkSentAndDraftsRead() {
  ExecDirect(("UPDATE messages SET is_read=1 WHERE is_read=0 AND folder_id IN (SELECT id FROM folders WHERE kind IN (" +
              KindList({fkSent, fkDrafts}) + "))")
                 .c_str());
}

// A statement that hit a disk or memory error can make SQLite end the whole transaction;
// the store always works inside one, so a new one starts before the next statement.
void TMailDB::EnsureTransaction() {
  if (sqlite3_get_autocommit(FConn)) ExecDirect("BEGIN");
}

sqlite3_stmt* TMailDB::Prepare(const std::string& SQL) {
  EnsureTransaction();
  auto It = FIdle.find(SQL);
  if (It != FIdle.end()) {
    sqlite3_stmt* Stmt = It->second;
    FIdle.erase(It);
    return Stmt;
  }
  sqlite3_stmt* Stmt = nullptr;
  if (sqlite3_prepare_v3(FConn, SQL.c_str(), (int)SQL.size(), SQLITE_PREPARE_PERSISTENT, &Stmt, nullptr) !=
      SQLITE_OK)
    Fail(SQL);
  if (!Stmt) throw EDatabaseError("empty statement: " + SQL);
  return Stmt;
}

void TMailDB::Recycle(const std::string& SQL, sqlite3_stmt* Stmt) {
  sqlite3_reset(Stmt);
  sqlite3_clear_bindings(Stmt);
  if (FIdle.size() < MaxIdleStatements)
    FIdle.emplace(SQL, Stmt);
  else
    sqlite3_finalize(Stmt);
}

void TMailDB::Bind(sqlite3_stmt* Stmt, const TArgs& Args, bool Copy) {
  auto Lifetime = Copy ? SQLITE_TRANSIENT : SQLITE_STATIC;
  char Name[24];
  for (size_t I = 0; I < Args.size(); ++I) {
    std::snprintf(Name, sizeof Name, ":p%zu", I);
    const int Idx = sqlite3_bind_parameter_index(Stmt, Name);
    if (Idx == 0) continue;  // this statement does not use the value
    const TParam& A = Args[I];
    int Rc = SQLITE_OK;
    switch (A.Kind()) {
      case TParam::pkNull: Rc = sqlite3_bind_null(Stmt, Idx); break;
      case TParam::pkInt: Rc = sqlite3_bind_int64(Stmt, Idx, A.Int()); break;
      case TParam::pkFloat: Rc = sqlite3_bind_double(Stmt, Idx, A.Float()); break;
      case TParam::pkText:
        Rc = sqlite3_bind_text64(Stmt, Idx, A.Str().data(), A.Str().size(), Lifetime, SQLITE_UTF8);
        break;
      case TParam::pkBlob: Rc = sqlite3_bind_blob64(Stmt, Idx, A.Str().data(), A.Str().size(), Lifetime); break;
    }
    if (Rc != SQLITE_OK) Fail(std::string("bind ") + Name);
  }
}

std::unique_ptr<TQuery> TMailDB::Open(const std::string& SQL, const TArgs& Args) {
  sqlite3_stmt* Stmt = Prepare(SQL);
  std::unique_ptr<TQuery> Q(new TQuery(*this, Stmt, SQL));
  Bind(Stmt, Args, true);  // the cursor outlives Args
  Q->Step();
  return Q;
}

void TMailDB::Exec(const std::string& SQL, const TArgs& Args) {
  TPrepared P(*this, SQL);
  Bind(P.Stmt, Args, false);  // Args live until the statement is reset
  int Rc;
  while ((Rc = sqlite3_step(P.Stmt)) == SQLITE_ROW) {
  }
  if (Rc != SQLITE_DONE) Fail(SQL);
}

int64_t TMailDB::Scalar(const std::string& SQL, const TArgs& Args, int64_t Default) {
  auto Q = Open(SQL, Args);
  if (Q->Eof() || Q->IsNull(0)) return Default;
  return Q->AsInt(0);
}

int64_t TMailDB::LastID() { return sqlite3_last_insert_rowid(FConn); }

void TMailDB::Commit() {
  if (FScopeDepth > 0) {
    FCommitPending = true;
    return;
  }
  FCommitPending = false;
  if (!sqlite3_get_autocommit(FConn)) {
    IndexStagedRows();  // what is stored is in the word index when it becomes durable
    try {
      FlushPacks();
    } catch (const EDatabaseError&) {
      // Rows pointing at raw bytes that may not be on disk must not become durable.
      sqlite3_exec(FConn, "ROLLBACK", nullptr, nullptr, nullptr);
      FTextCursor = -1;
      FStagedRows.clear();
      ExecDirect("BEGIN");
      throw;
    }
    ExecDirect("COMMIT");
    EraseDeadRaw();
  }
  ExecDirect("BEGIN");
}

std::string TMailDB::GetSetting(const std::string& Key, const std::string& Default) {
  auto Q = Open("SELECT value FROM settings WHERE key=:p0", {Key});
  if (Q->Eof()) return Default;
  return Q->AsText(0);
}

void TMailDB::SetSetting(const std::string& Key, const std::string& Value) {
  Exec("INSERT OR REPLACE INTO settings(key, value) VALUES(:p0, :p1)", {Key, Value});
  Commit();
}

// ---- TWriteScope ----

TWriteScope::TWriteScope(TMailDB& DB)
    : FDB(DB),
      FName("tv_write_" + std::to_string(DB.FScopeDepth)),
      FDeadMark(DB.FDeadRaw.size()),
      FStagedMark(DB.FStagedRows.size()) {
  FDB.EnsureTransaction();
  FDB.ExecDirect(("SAVEPOINT " + FName).c_str());
  ++FDB.FScopeDepth;
}

void TWriteScope::Release() {
  if (FDone) return;
  FDone = true;
  --FDB.FScopeDepth;
  FDB.ExecDirect(("RELEASE " + FName).c_str());
  if (FDB.FScopeDepth == 0 && FDB.FCommitPending) FDB.Commit();
}

TWriteScope::~TWriteScope() {
  if (FDone) return;
  --FDB.FScopeDepth;
  // Undo this operation's statements; the transaction around it stays open.
  sqlite3_exec(FDB.FConn, ("ROLLBACK TO " + FName).c_str(), nullptr, nullptr, nullptr);
  if (FDB.FDeadRaw.size() > FDeadMark) FDB.FDeadRaw.resize(FDeadMark);
  // Rows of messages that are no more; rows the undone part wrote to the index went with it, so
  // the index's cursor is worked out again.
  if (FDB.FStagedRows.size() > FStagedMark) FDB.FStagedRows.resize(FStagedMark);
  FDB.FTextCursor = -1;
  sqlite3_exec(FDB.FConn, ("RELEASE " + FName).c_str(), nullptr, nullptr, nullptr);
}
