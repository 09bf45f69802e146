// Tests of the store core: schema, migration, the parameter convention, settings and savepoints.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include "TestSupport.h"
#include "uDB.h"

namespace {

// Runs SQL on a raw connection, outside TMailDB, to build old files and inspect results.
void RawExec(const std::string& File, const std::string& SQL) {
  sqlite3* Db = nullptr;
  ASSERT_EQ(sqlite3_open(File.c_str(), &Db), SQLITE_OK);
  char* Err = nullptr;
  const int Rc = sqlite3_exec(Db, SQL.c_str(), nullptr, nullptr, &Err);
  // This is EXPECT rather than ASSERT so that the free and the close below still run when the SQL
  // fails. Err stays null on success, and sqlite3_free accepts null.
  EXPECT_EQ(Rc, SQLITE_OK) << (Err ? Err : "");
  sqlite3_free(Err);
  sqlite3_close(Db);
}

// Joins the SQL of the schema objects in name order, so that two opens can be compared as a single
// string whatever order the objects were created in. Indexes that SQLite makes itself for UNIQUE
// or PRIMARY KEY have a null sql and are filtered out.
std::string SchemaText(TMailDB& DB) {
  std::string R;
  for (auto Q = DB.Open("SELECT sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY name"); !Q->Eof(); Q->Next())
    R += Q->AsText(0) + ";\n";
  return R;
}

bool HasColumn(TMailDB& DB, const std::string& Table, const std::string& Column) {
  return DB.Scalar("SELECT COUNT(*) FROM pragma_table_info(:p0) WHERE name=:p1", {Table, Column}, 0) == 1;
}

// File is initialised from Dir, so Dir has to stay declared first. The fixture opens no database
// itself, because several tests must put an old, foreign or damaged file in place before TMailDB
// sees it.
class StoreTest : public ::testing::Test {
protected:
  TTempDir Dir;
  std::string File = Dir.File("tovanmail.db");
};

}  // namespace

TEST_F(StoreTest, NewFileGetsEveryTableIndexAndWal) {
  TMailDB DB(File);
  for (const char* T : {"settings", "accounts", "folders", "messages", "attachments", "msg_search", "contacts"})
    EXPECT_EQ(DB.Scalar("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name=:p0", {T}, 0), 1) << T;
  for (const char* I : {"ix_msg_folder", "ix_msg_date", "ix_msg_uid", "ix_att_msg", "ix_msg_msgid", "ix_folder_path"})
    EXPECT_EQ(DB.Scalar("SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND name=:p0", {I}, 0), 1) << I;
  // Both totals, here and for messages, have to be raised together with the schema whenever a
  // column is added.
  EXPECT_EQ(DB.Scalar("SELECT COUNT(*) FROM pragma_table_info('accounts')", {}, 0), 32);
  EXPECT_EQ(DB.Scalar("SELECT COUNT(*) FROM pragma_table_info('messages')", {}, 0), 30);
  EXPECT_EQ(DB.Scalar("SELECT dflt_value FROM pragma_table_info('messages') WHERE name='priority'", {}, 0), 3);
  auto Q = DB.Open("PRAGMA journal_mode");
  EXPECT_EQ(Q->AsText(0), "wal");
  Q.reset();
  struct stat St {};
  ASSERT_EQ(stat(File.c_str(), &St), 0);
  // The mask drops the file type bits of st_mode. What is left must be read and write for the
  // owner and nothing for group or others.
  EXPECT_EQ(St.st_mode & 0777, 0600u);
}

TEST_F(StoreTest, OldFileIsMigratedKeepingRowsAndSecondOpenChangesNothing) {
  // This accounts table has 27 columns and messages has 28, against 32 and 30 in a new file;
  // settings, attachments and contacts are absent altogether. The ids start at 1, so search row 1
  // belongs to the message 'in' and row 99 to no message.
  RawExec(File,
          "CREATE TABLE accounts(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, display_name TEXT, email TEXT, "
          "reply_to TEXT, organization TEXT, color INTEGER, in_proto INTEGER, in_host TEXT, in_port INTEGER, "
          "in_security INTEGER, in_user TEXT, in_pass TEXT, pop_leave INTEGER, smtp_host TEXT, smtp_port INTEGER, "
          "smtp_security INTEGER, smtp_auth INTEGER, smtp_user TEXT, smtp_pass TEXT, signature TEXT, "
          "sent_folder TEXT, drafts_folder TEXT, trash_folder TEXT, save_sent INTEGER, enabled INTEGER, "
          "sort_order INTEGER);"
          "INSERT INTO accounts(name, email) VALUES('Work', 'me@example.org');"
          "CREATE TABLE folders(id INTEGER PRIMARY KEY AUTOINCREMENT, account_id INTEGER, path TEXT, name TEXT, "
          "kind INTEGER, delim TEXT, sort_order INTEGER);"
          "INSERT INTO folders(account_id, path, name, kind) VALUES(1, 'INBOX', 'INBOX', 1), (1, 'Sent', 'Sent', 2), "
          "(1, 'Drafts', 'Drafts', 3);"
          "CREATE TABLE messages(id INTEGER PRIMARY KEY AUTOINCREMENT, account_id INTEGER, folder_id INTEGER, "
          "uid TEXT, message_id TEXT, in_reply_to TEXT, refs TEXT, subject TEXT, from_name TEXT, from_addr TEXT, "
          "to_list TEXT, cc_list TEXT, bcc_list TEXT, reply_to TEXT, date REAL, size INTEGER, is_read INTEGER "
          "DEFAULT 0, is_flagged INTEGER DEFAULT 0, is_answered INTEGER DEFAULT 0, is_forwarded INTEGER DEFAULT 0, "
          "label INTEGER DEFAULT 0, priority INTEGER DEFAULT 3, has_attach INTEGER DEFAULT 0, snippet TEXT, "
          "body_text TEXT, body_html TEXT, raw BLOB, draft_rtf BLOB);"
          "INSERT INTO messages(folder_id, subject, is_read) VALUES(1, 'in', 0), (2, 'sent', 0), (3, 'draft', 0);"
          "CREATE TABLE msg_search(message_id INTEGER PRIMARY KEY, txt TEXT);"
          "INSERT INTO msg_search VALUES(1, 'kept'), (99, 'orphan');");
  // Declared outside the block because it must outlive the first store, which is closed at the
  // closing brace before the second open.
  std::string FirstSchema;
  {
    TMailDB DB(File);
    EXPECT_TRUE(HasColumn(DB, "accounts", "sig_image"));
    EXPECT_TRUE(HasColumn(DB, "accounts", "sig_image_name"));
    EXPECT_TRUE(HasColumn(DB, "accounts", "sig_image_link"));
    EXPECT_TRUE(HasColumn(DB, "messages", "is_new"));
    EXPECT_EQ(DB.Scalar("SELECT COUNT(*) FROM accounts WHERE email='me@example.org'", {}, 0), 1);
    EXPECT_EQ(DB.Scalar("SELECT COUNT(*) FROM messages", {}, 0), 3);
    // A migrated row must hold a real 0 here. A column added without a default would leave NULL,
    // which is not equal to 0, and the count would drop to 0.
    EXPECT_EQ(DB.Scalar("SELECT COUNT(*) FROM messages WHERE is_new=0", {}, 0), 3);
    // Orphaned search rows go; sent and drafts count as read, the inbox message stays unread.
    EXPECT_EQ(DB.Scalar("SELECT COUNT(*) FROM msg_search", {}, 0), 1);
    EXPECT_EQ(DB.Scalar("SELECT message_id FROM msg_search", {}, 0), 1);
    // The default of -1 keeps a lost row from passing as unread: no row gives -1, not 0.
    EXPECT_EQ(DB.Scalar("SELECT is_read FROM messages WHERE subject='in'", {}, -1), 0);
    EXPECT_EQ(DB.Scalar("SELECT is_read FROM messages WHERE subject='sent'", {}, -1), 1);
    EXPECT_EQ(DB.Scalar("SELECT is_read FROM messages WHERE subject='draft'", {}, -1), 1);
    FirstSchema = SchemaText(DB);
  }
  // The second open runs over an already migrated file, so each step must recognise its change as
  // made and neither alter the schema nor touch the rows.
  TMailDB DB(File);
  EXPECT_EQ(SchemaText(DB), FirstSchema);
  EXPECT_EQ(DB.Scalar("SELECT COUNT(*) FROM messages", {}, 0), 3);
  EXPECT_EQ(DB.Scalar("SELECT COUNT(*) FROM accounts", {}, 0), 1);
}

TEST_F(StoreTest, ParametersBindByPositionAndUnusedOnesAreSkipped) {
  TMailDB DB(File);
  DB.Exec("CREATE TABLE t(a, b)");
  // The number in the name picks the value: :p1 takes "one", the second in the list. "zero" and
  // "two" have no placeholder in the statement and are passed over without an error.
  DB.Exec("INSERT INTO t(a) VALUES(:p1)", {"zero", "one", "two"});
  EXPECT_EQ(DB.Scalar("SELECT COUNT(*) FROM t WHERE a='one' AND b IS NULL", {}, 0), 1);

  // Pairs a C++ value with the storage class SQLite must report for it. With no column involved,
  // typeof shows the bound type itself, unchanged by any affinity.
  struct {
    TParam Value;
    const char* Type;
  } Cases[] = {
      {int32_t(-7), "integer"},     {true, "integer"},          {int64_t(1) << 40, "integer"},
      {uint64_t(5), "integer"},     {2.5, "real"},              {TCurrency{12345}, "real"},
      {"text", "text"},             {std::string("x"), "text"}, {'c', "text"},
      {std::u16string(u"é"), "text"}, {TBlob{"\0\x01\xff"}, "blob"}, {nullptr, "null"},
      {TParam(), "null"},
  };
  for (const auto& C : Cases) {
    auto Q = DB.Open("SELECT typeof(:p0)", {C.Value});
    EXPECT_EQ(Q->AsText(0), C.Type);
  }
  // TCurrency holds ten-thousandths, so 12345 reads back as 1.2345. The second character of the
  // UTF-16 text needs a surrogate pair and must return as one four-byte UTF-8 sequence. The
  // explicit length of 2 keeps the leading zero byte, at which a plain C string would end.
  auto Q = DB.Open("SELECT :p0, :p1, :p2, :p3", {TCurrency{12345}, std::u16string(u"é𝄞"), TBlob{std::string("\0b", 2)},
                                                  true});
  EXPECT_DOUBLE_EQ(Q->AsFloat(0), 1.2345);
  EXPECT_EQ(Q->AsText(1), "é𝄞");
  EXPECT_EQ(Q->AsBlob(2), std::string("\0b", 2));
  EXPECT_EQ(Q->AsInt(3), 1);
}

TEST_F(StoreTest, RawBytesRoundTripAsBlobAndQueriesIterate) {
  TMailDB DB(File);
  std::string Raw;
  // Covers all 256 byte values, so a zero byte that cut the data short or a text conversion that
  // changed the high bytes would show in the comparison.
  for (int I = 0; I < 256; ++I) Raw += char(I);
  DB.Exec("INSERT INTO messages(subject, raw) VALUES(:p0, :p1)", {"s", TBlob{Raw}});
  const int64_t Id = DB.LastID();
  EXPECT_GT(Id, 0);
  auto Q = DB.Open("SELECT raw, typeof(raw) AS t FROM messages WHERE id=:p0", {Id});
  ASSERT_FALSE(Q->Eof());
  EXPECT_EQ(Q->AsBlob("raw"), Raw);
  // The query names the column t in lower case, so this also checks that names are found
  // regardless of case.
  EXPECT_EQ(Q->AsText("T"), "blob");
  EXPECT_THROW(Q->AsText("nope"), EDatabaseError);
  Q.reset();
  for (int I = 0; I < 3; ++I) DB.Exec("INSERT INTO contacts(email) VALUES(:p0)", {"c" + std::to_string(I)});
  int N = 0;
  for (auto C = DB.Open("SELECT email FROM contacts ORDER BY email"); !C->Eof(); C->Next()) ++N;
  EXPECT_EQ(N, 3);
  // A NULL result and a result without rows both give the caller's default; Scalar does not tell
  // them apart.
  EXPECT_EQ(DB.Scalar("SELECT NULL", {}, 42), 42);
  EXPECT_EQ(DB.Scalar("SELECT 1 WHERE 0", {}, 43), 43);
}

TEST_F(StoreTest, SettingDefaultVersusEmptyValue) {
  TMailDB DB(File);
  EXPECT_EQ(DB.GetSetting("ui.lang", "dflt"), "dflt");
  DB.SetSetting("ui.lang", "");
  // An empty string is a stored value, so the default applies only while the key has no row.
  EXPECT_EQ(DB.GetSetting("ui.lang", "dflt"), "");
  DB.SetSetting("ui.lang", "de");
  EXPECT_EQ(DB.GetSetting("ui.lang", "dflt"), "de");
  // Written past SetSetting to get a NULL into the row. Since the row exists, the setting reads as
  // empty and not as the default.
  DB.Exec("UPDATE settings SET value=NULL WHERE key='ui.lang'");
  EXPECT_EQ(DB.GetSetting("ui.lang", "dflt"), "");
}

TEST_F(StoreTest, CommitMakesWorkDurableAndUncommittedWorkStillLandsAtClose) {
  {
    TMailDB DB(File);
    DB.Exec("INSERT INTO settings VALUES('a', '1')");
    DB.Commit();
    // Exec leaves its transaction open until Commit, so this row is pending while the second
    // connection looks.
    DB.Exec("INSERT INTO settings VALUES('b', '2')");
    // A second connection sees only what was committed.
    sqlite3* Other = nullptr;
    ASSERT_EQ(sqlite3_open(File.c_str(), &Other), SQLITE_OK);
    sqlite3_stmt* St = nullptr;
    sqlite3_prepare_v2(Other, "SELECT COUNT(*) FROM settings", -1, &St, nullptr);
    ASSERT_EQ(sqlite3_step(St), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(St, 0), 1);
    // The statement has to go first: sqlite3_close refuses to close a connection that still has
    // one open.
    sqlite3_finalize(St);
    sqlite3_close(Other);
  }
  // The first store was closed without another Commit, so finding 'b' here shows that closing it
  // commits pending work.
  TMailDB DB(File);
  EXPECT_EQ(DB.GetSetting("b", ""), "2");
}

TEST_F(StoreTest, FailingWriteLeavesNoHalfDoneChangeAfterNextCommit) {
  TMailDB DB(File);
  DB.Exec("INSERT INTO contacts(email) VALUES('dup@example.org')");
  DB.Commit();
  // The exception leaves the block before Release is reached, so the destructor of Scope undoes
  // everything since its start, the row 'half' included, although Commit was called in between.
  EXPECT_THROW(
      {
        TWriteScope Scope(DB);
        DB.Exec("INSERT INTO settings VALUES('half', 'done')");
        DB.Commit();  // an inner operation's commit waits for the scope
        DB.Exec("INSERT INTO contacts(email) VALUES('dup@example.org')");  // UNIQUE fails
        Scope.Release();
      },
      EDatabaseError);
  // If 'half' were still pending, this next commit would write it along with 'after'.
  DB.Exec("INSERT INTO settings VALUES('after', 'ok')");
  DB.Commit();
  EXPECT_EQ(DB.GetSetting("half", "absent"), "absent");
  EXPECT_EQ(DB.GetSetting("after", ""), "ok");

  {
    TWriteScope Outer(DB);
    DB.Exec("INSERT INTO settings VALUES('outer', '1')");
    {
      TWriteScope Inner(DB);
      DB.Exec("INSERT INTO settings VALUES('inner', '1')");
      // Releasing the inner scope hands its changes to the outer one, which decides over both.
      // Both rows must be readable once Outer is released too.
      Inner.Release();
    }
    Outer.Release();
  }
  EXPECT_EQ(DB.GetSetting("inner", ""), "1");
  EXPECT_EQ(DB.GetSetting("outer", ""), "1");
}

TEST_F(StoreTest, ScopeWhoseUndoRecordPassesSixtyFourMiBCommitsAndUndoes) {
  // A large folder's deletion rewrites that much in one savepoint; SQLite must keep its undo record
  // wherever it fits (an in-memory record of more than 128 KiB once failed here as "disk full").
  TMailDB DB(File);
  // Makes 70 rows of 1 MiB each, so rewriting them all takes 70 MiB of undo data, just over the 64
  // MiB in the test's name.
  DB.Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<70) "
          "INSERT INTO settings(key, value) SELECT 'big' || i, zeroblob(1048576) FROM n");
  DB.Commit();
  // Random content makes each blob differ from its old zeros, so the counts below tell exactly
  // whether a rewrite was kept or undone.
  const std::string Rewrite = "UPDATE settings SET value=randomblob(1048576) WHERE key LIKE 'big%'";
  {
    // Never released, so the end of the block rolls the rewrite back and all 70 zero blobs must
    // return.
    TWriteScope Undone(DB);
    DB.Exec(Rewrite);
  }
  EXPECT_EQ(DB.Scalar("SELECT count(*) FROM settings WHERE value=zeroblob(1048576)", {}, -1), 70);
  {
    TWriteScope Kept(DB);
    ASSERT_NO_THROW(DB.Exec(Rewrite));
    Kept.Release();
  }
  DB.Commit();
  EXPECT_EQ(DB.Scalar("SELECT count(*) FROM settings WHERE value=zeroblob(1048576)", {}, -1), 0);
}

TEST_F(StoreTest, FileThatIsNotADatabaseIsRefusedAndLeftUntouched) {
  const std::string Junk = "This is a plain text file, not SQLite.\n";
  WriteFile(File, Junk);
  // SQLite does not read the file header when opening, only at the first access, so the
  // constructor has to touch the file for the refusal to come here.
  EXPECT_THROW(TMailDB DB(File), EDatabaseError);
  EXPECT_EQ(ReadFile(File), Junk);
}

// A migration step may find its change already made; any other failure must stop the open rather
// than leave a store that fails later on a missing column.
TEST_F(StoreTest, MigrationFailureOtherThanAlreadyDoneStopsTheOpen) {
  // ALTER TABLE cannot add a column to a view, so the migration step fails for a reason other than
  // the column being there already.
  RawExec(File, "CREATE VIEW accounts AS SELECT 1 AS id");
  try {
    TMailDB DB(File);
    FAIL() << "a view where the accounts table belongs was accepted";
  } catch (const EDatabaseError& E) {
    // The message has to carry both SQLite's reason and the statement that failed, so that a
    // report shows which step stopped the open.
    EXPECT_NE(std::string(E.what()).find("Cannot add a column to a view"), std::string::npos) << E.what();
    EXPECT_NE(std::string(E.what()).find("ALTER TABLE accounts ADD COLUMN sig_image"), std::string::npos) << E.what();
  }
}

TEST_F(StoreTest, FolderThatCannotHoldTheFileIsAnError) {
  // SQLite creates a missing file but not a missing folder.
  EXPECT_THROW(TMailDB DB(Dir.File("missing/tovanmail.db")), EDatabaseError);
  // Permission bits do not hold root back, so the rest could not fail as expected. The check above
  // has already run by then.
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  const std::string Locked = Dir.File("locked");
  // Mode 0500 lets the owner list and enter the folder but create nothing in it.
  mkdir(Locked.c_str(), 0500);
  EXPECT_THROW(TMailDB DB(Locked + "/tovanmail.db"), EDatabaseError);
}

TEST_F(StoreTest, StatementErrorCarriesSqliteMessage) {
  TMailDB DB(File);
  try {
    DB.Exec("SELECT * FROM no_such_table");
    FAIL();
  } catch (const EDatabaseError& E) {
    // Looks for a part of the text, so anything the exception adds around SQLite's own message
    // does not matter.
    EXPECT_NE(std::string(E.what()).find("no such table"), std::string::npos);
  }
  // The store stays usable afterwards.
  DB.SetSetting("k", "v");
  EXPECT_EQ(DB.GetSetting("k", ""), "v");
}

// The log is copied into the database file in the background once it passes 1000 pages, and a
// closed store leaves no log behind.
TEST_F(StoreTest, LogIsCheckpointedInTheBackgroundAndGoneAfterClose) {
  {
    TMailDB DB(File);
    const std::string Big(100000, 'x');
    // Writes 60 values of 100000 bytes, 6 MB in all. With pages of 4096 bytes that is over 1400
    // pages, well past the 1000. Each is committed separately because a checkpoint copies only
    // committed pages.
    for (int I = 0; I < 60; ++I) {
      DB.Exec("INSERT INTO settings VALUES(:p0, :p1)", {"k" + std::to_string(I), Big});
      DB.Commit();
    }
    auto FileSize = [&] {
      struct stat St{};
      return stat(File.c_str(), &St) == 0 ? (long long)St.st_size : 0;
    };
    // The copy runs in the background, so the size is polled. The bound lies below the 6 MB
    // written because the last commits may still be in the log alone.
    EXPECT_TRUE(WaitUntil([&] { return FileSize() > 4000000; }, 10000)) << "main file " << FileSize();
    EXPECT_EQ(DB.GetSetting("k59", ""), Big);
  }
  struct stat St{};
  // Here stat has to fail: the last connection to close copies the rest of the log and deletes it.
  // The reopened store must then find all 60 rows in the main file.
  EXPECT_NE(stat((File + "-wal").c_str(), &St), 0);
  TMailDB DB(File);
  EXPECT_EQ(DB.Scalar("SELECT count(*) FROM settings", {}, 0), 60);
}
