// uDB.h — the local mail store: one SQLite database file with one long-lived transaction.
//
// Layout beyond the plain tables:
// - Search: msg_fts, a contentless FTS5 word index (terms with their positions) over the
//   searched fields (subject, addresses, snippet, both bodies, search text, attachment names), the
//   raw message and the text attachments, folded as LIKE compares (ASCII case only); msg_terms and
//   its trigram index msg_terms_fts find the terms that contain a piece of a search word. A word of
//   three or more characters without separators is answered exactly; other words get the rows with
//   their pieces as consecutive terms, checked with LIKE; shorter words scan. Raw searches (deep, the raw fallback)
//   leave out the bodies of base64 parts. InsertMessage indexes a message in the commit that
//   stores it (its row made by PrepareInsert, the rows written a few dozen at a time); messages
//   without a row (a store from before, rows written behind the store's back) are indexed in
//   batches by BuildSearchIndex/BuildTextIndex, and until then searches scan them (the
//   store_state cursor marks how far the index is complete).
// - Attachments: a binary attachment whose raw message gives it back byte for byte is stored with
//   data NULL (its size stays); GetMessage decodes it from the raw message. Text and attached
//   messages keep their bytes, which the deep search reads. ReclaimAttachmentCopies drops the
//   second copies an older store holds.
// - Raw messages: appended once to pack files in the folder PackDir(FileName) (uDB_Packs.cpp);
//   raw_locations holds pack, position, length and CRC-32 per message, packs each file's committed
//   end and live bytes, and messages.raw is NULL for those rows (an older store's bytes stay there
//   until PackOldRaw moves them). GetRaw and SQL's msg_raw(id) read either place. Every COMMIT
//   first flushes the appended bytes; bytes past a committed end and files without a row are
//   leftovers of a transaction that never committed, dropped at the next open. Deleted messages'
//   bytes are erased after their commit; CompactPacks reclaims files of dead bytes.
// - Checkpoints of the write-ahead log run on a background connection, not inside a COMMIT.
// - PRAGMA user_version holds the layout's version: a current store opens without the creation
//   and whole-table cleanup steps.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "uTypes.h"

struct sqlite3;
struct sqlite3_stmt;
enum TPartUse : int;  // uMime.h

// What SQLite said when a statement failed.
class EDatabaseError : public std::runtime_error {
public:
  explicit EDatabaseError(const std::string& Msg, int Code = 0) : std::runtime_error(Msg), FCode(Code) {}
  int Code() const { return FCode; }

private:
  int FCode;
};

// Raw bytes bound as a BLOB: raw messages, attachment data, editor state.
struct TBlob {
  std::string Data;
};
// Raw bytes bound as a BLOB without a copy: the string must outlive the statement's run (Exec).
struct TBlobRef {
  const std::string& Data;
};
// A fixed-point amount with four decimals, bound as its value / 10000.
struct TCurrency {
  int64_t Value = 0;
};

// One positional statement parameter; the i-th value binds to ":pi".
class TParam {
public:
  enum TKind { pkNull, pkInt, pkFloat, pkText, pkBlob };

  TParam() = default;
  TParam(std::nullptr_t) {}
  TParam(bool V) : FKind(pkInt), FInt(V ? 1 : 0) {}
  TParam(char V) : FKind(pkText), FStr(1, V) {}
  template <typename T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
  TParam(T V) : FKind(pkInt), FInt((int64_t)V) {}
  TParam(double V) : FKind(pkFloat), FFloat(V) {}
  TParam(TCurrency V) : FKind(pkFloat), FFloat(V.Value / 10000.0) {}
  TParam(const char* V) : FKind(V ? pkText : pkNull), FStr(V ? V : "") {}
  TParam(std::string V) : FKind(pkText), FStr(std::move(V)) {}
  TParam(const std::u16string& V);
  TParam(TBlob V) : FKind(pkBlob), FStr(std::move(V.Data)) {}
  TParam(TBlobRef V) : FKind(pkBlob), FRef(&V.Data) {}

  TKind Kind() const { return FKind; }
  int64_t Int() const { return FInt; }
  double Float() const { return FFloat; }
  const std::string& Str() const { return FRef ? *FRef : FStr; }

private:
  TKind FKind = pkNull;
  int64_t FInt = 0;
  double FFloat = 0;
  std::string FStr;
  const std::string* FRef = nullptr;  // TBlobRef: bytes owned by the caller
};
using TArgs = std::vector<TParam>;

class TMailDB;
class TCheckpointer;
struct TCheckpointerEnd {
  void operator()(TCheckpointer* C) const;  // stops its thread
};
class TPackFiles;
struct TPackFilesEnd {
  void operator()(TPackFiles* P) const;  // closes its files
};

// A message's flags as the store holds them; Twice: more than one row has this UID.
struct TStoredFlags {
  bool Read = false, Flagged = false, Answered = false, New = false, Twice = false;
};

// Which messages of a list are shown; stored as ordinals.
enum TListFilter : int32_t { lfAll, lfUnread, lfFlagged, lfAttach };
// Where a search looks: the selected folder or smart view, one account's folders, the whole store.
enum TSearchScope : int32_t { ssFolder, ssAccount, ssAll };

// A read cursor, already on its first row when Open returns it. Must not outlive its TMailDB.
class TQuery {
public:
  ~TQuery();
  TQuery(const TQuery&) = delete;
  TQuery& operator=(const TQuery&) = delete;

  bool Eof() const { return FEof; }
  void Next();

  int FieldCount() const;
  int FieldIndex(const char* Name) const;  // -1 when the result has no such column
  bool IsNull(int Col) const;
  int64_t AsInt(int Col) const;
  double AsFloat(int Col) const;
  std::string AsText(int Col) const;
  std::string AsBlob(int Col) const;

  bool IsNull(const char* Name) const { return IsNull(Field(Name)); }
  int64_t AsInt(const char* Name) const { return AsInt(Field(Name)); }
  double AsFloat(const char* Name) const { return AsFloat(Field(Name)); }
  std::string AsText(const char* Name) const { return AsText(Field(Name)); }
  std::string AsBlob(const char* Name) const { return AsBlob(Field(Name)); }

private:
  friend class TMailDB;
  TQuery(TMailDB& DB, sqlite3_stmt* Stmt, std::string SQL);
  int Field(const char* Name) const;  // throws when absent
  void Step();

  TMailDB& FDB;
  sqlite3_stmt* FStmt;
  std::string FSQL;
  bool FEof = true;
};

class TMailDB {
public:
  // Opens or creates the database file and brings its schema up to date. Throws EDatabaseError.
  explicit TMailDB(const std::string& FileName);
  // A second connection to an existing store that only reads (searches on a thread of their own):
  // no schema step, no background checkpoints. Throws EDatabaseError.
  struct TReadOnly {};
  TMailDB(const std::string& FileName, TReadOnly);
  // Commits what is open (ignoring a failing commit) and closes the file.
  ~TMailDB();
  // Stops the statements running on this connection (SQLITE_INTERRUPT); callable from any thread.
  void Interrupt();
  // A reading connection: ends its read transaction, so the next statement sees the latest commit.
  void EndRead();
  // Changes not committed yet (the other connections do not see them).
  bool HasUncommittedWrites();
  TMailDB(const TMailDB&) = delete;
  TMailDB& operator=(const TMailDB&) = delete;

  const std::string& FileName() const { return FFileName; }

  std::unique_ptr<TQuery> Open(const std::string& SQL, const TArgs& Args = {});
  void Exec(const std::string& SQL, const TArgs& Args = {});
  int64_t Scalar(const std::string& SQL, const TArgs& Args, int64_t Default);
  int64_t LastID();
  // Makes the work so far durable and keeps a transaction open for what follows.
  // Inside a TWriteScope the commit waits until the outermost scope is released.
  void Commit();

  std::string GetSetting(const std::string& Key, const std::string& Default);
  void SetSetting(const std::string& Key, const std::string& Value);

  // ---- accounts and folders (uDB_Accounts.cpp) ----
  TAccountArray LoadAccounts(bool OnlyEnabled);
  // Inserts (A.ID < 1; A.ID receives the new id, and the account its first folders) or updates.
  void SaveAccount(TAccount& A);
  // The account with its folders, messages and secrets; contacts stay.
  void DeleteAccount(int32_t ID);
  // With counts, inbox, drafts, sent, outbox, archive, spam, trash first, then the rest by path.
  TFolderArray GetFolders(int32_t AccountID);
  bool GetFolder(int32_t ID, TFolderInfo& F);
  // The folder's id; creates it, or refreshes kind, name and delimiter of a known path.
  int32_t EnsureFolder(int32_t AccountID, const std::string& Path, const std::string& Name, TFolderKind Kind,
                       const std::string& Delim);
  int32_t FolderByKind(int32_t AccountID, TFolderKind Kind);  // 0 when there is none
  int64_t SmartCount(int32_t Smart);
  // Subfolders (paths beginning with the old path and the delimiter) follow the new path.
  void RenameFolder(int32_t ID, const std::string& NewPath, const std::string& NewName);
  bool FolderHasChildren(int32_t ID);
  std::string AccountDelim(int32_t AccountID);  // "/" when the account has no server folder yet
  // The folder with its messages; subfolders are not touched.
  void DeleteFolder(int32_t ID);

  // Secrets of an owner ("account.5", "tr.key"), in the keyring when one answers when they are
  // saved, else obfuscated with this installation's key. Returns the texts to keep in the store
  // in the order of Values: empty for secrets in the keyring.
  std::vector<std::string> PutSecrets(const std::string& Owner,
                                      const std::vector<std::pair<std::string, std::string>>& Values);
  // The secret Field of Owner from where PutSecrets left it; Stored is the store's text for it.
  // Empty when it cannot be read here (no keyring entry, another installation's key); then Why,
  // when given, receives the reason in the user's language.
  std::string GetSecret(const std::string& Owner, const std::string& Field, const std::string& Stored,
                        std::string* Why = nullptr);
  void DropSecrets(const std::string& Owner);
  // This store's id in the keyring (made when Create is set and there is none yet).
  std::string SecretStoreId(bool Create);

  // ---- messages (uDB_Messages.cpp) ----

  // Newest first, at most 5000 rows. Search holds up to 8 words ("quoted phrases" count as one);
  // every word must occur in some field. Deep also searches the raw message and text attachments.
  TMsgSummaryArray GetMessageList(int32_t FolderID, const std::string& Search, TListFilter Filter,
                                  TSearchScope Scope, int32_t AccountID, bool Deep);
  // The ids of GetMessageList's rows in its order, and how many of them are unread. Without search words
  // every message of the view is listed (no row limit), so a long folder can be shown a page at a time.
  void GetMessageIDs(int32_t FolderID, const std::string& Search, TListFilter Filter, TSearchScope Scope,
                     int32_t AccountID, bool Deep, std::vector<int32_t>& IDs, int32_t& UnreadCount);
  // GetMessageIDs with one row per conversation of the view: its newest message, listed when any of its
  // messages matches the search and filter; UnreadCount counts the conversations with an unread message.
  void GetConversationIDs(int32_t FolderID, const std::string& Search, TListFilter Filter, TSearchScope Scope,
                          int32_t AccountID, bool Deep, std::vector<int32_t>& IDs, int32_t& UnreadCount);
  // What a grouped row shows and acts on: the messages of its conversation in the same view, oldest first.
  struct TConversationCard {
    std::vector<int32_t> Messages;  // empty: the row's message is not threaded yet, it stands alone
    bool Unread = false, Flagged = false;
    std::vector<std::string> Senders;  // each sender's name (else address) once, the first to write first
    std::vector<std::string> Recipients;  // the To lists, for sent folders
  };
  // The card of each row id (newest messages GetConversationIDs gave for the same view), in their order.
  std::vector<TConversationCard> ConversationCards(int32_t FolderID, const std::string& Search, TSearchScope Scope,
                                                   int32_t AccountID, const std::vector<int32_t>& RowIDs);
  // The summaries of these ids in the order given (keep it to a page); ids no longer stored are left out.
  TMsgSummaryArray GetSummaries(const std::vector<int32_t>& IDs);
  // False (M left empty) when no message has this id. The raw bytes are not loaded.
  bool GetMessage(int32_t ID, TMsgFull& M, bool LoadAttachData);
  // The message's raw bytes from its pack file or its raw column; empty when there are none.
  // Throws when the bytes cannot be read or their checksum differs.
  std::string GetRaw(int32_t ID);
  void KnownUIDs(int32_t FolderID, std::vector<std::string>& L);
  void KnownAccountUIDs(int32_t AccountID, std::vector<std::string>& L);
  std::vector<int32_t> MessageIDsOfFolder(int32_t FolderID);  // oldest first
  bool MessageIDKnown(int32_t AccountID, const std::string& MsgID);

  // Stores the message with its attachments and search text as one unit and commits. No duplicate check.
  int32_t InsertMessage(const TMsgFull& M, const std::string& Raw);
  // What InsertMessage works out from the message alone before it writes: its search text, which
  // attachments Raw gives back byte for byte, and Raw's checksum. Touches no store, so a worker
  // thread may make it; the message's flags may still change before it is stored, its Raw not.
  // Also the message's row of the word index and its terms, so the insert indexes it in the same
  // commit.
  struct TInsertPrep {
    std::string SearchText;
    std::vector<bool> InRaw;
    uint32_t RawSum = 0;  // the checksum of Raw
    bool HasRawSum = false;
    std::vector<std::string> IndexRow;    // the word index's values, in its columns' order
    std::vector<std::string> IndexTerms;  // the distinct terms of IndexRow, for msg_terms
  };
  static TInsertPrep PrepareInsert(const TMsgFull& M, const std::string& Raw);
  // Raw's bytes go on to the pack files' writing thread and Prep's index row into the staged rows:
  // a caller done with them moves them in.
  int32_t InsertMessage(const TMsgFull& M, std::string Raw, TInsertPrep Prep);
  // Text of the HTML body and readable attachments that the plain columns lack, at most 400000 bytes.
  static std::string MakeSearchText(const TMsgFull& M);
  // What the store does with an attachment's bytes, for ParseRawMail: text and attached messages
  // keep a copy (the deep search reads it), binary files whose name says text are read for the
  // search text, other binary files are only counted.
  static TPartUse AttachmentUse(const TAttachment& A);
  // Writes the index rows the inserts staged (InsertMessage does every few messages, and Commit)
  // and moves the index's cursor past them.
  void IndexStagedRows();
  // One tick of the idle indexer, a few milliseconds: fills missing search rows above FIndexCursor
  // (or, finding none in a window of ids, moves the cursor past it and returns 1),
  // at most MaxCount, and returns their number; without any, takes a batch of new messages into the
  // word index, or else drops a few old attachment copies, and returns how many. 0: nothing is left.
  int32_t BuildSearchIndex(int32_t MaxCount);
  // Indexes up to MaxCount messages above the text index's cursor; 0 when the backlog is empty.
  int32_t BuildTextIndex(int32_t MaxCount);
  int64_t TextBacklogCount();  // messages the text index does not cover yet
  // Empties the text index; BuildTextIndex fills it again from the messages.
  void RebuildTextIndex();
  // A store from before: drops up to MaxCount messages' stored copies of binary attachments that
  // their raw message gives back byte for byte; 0 when none are left.
  int32_t ReclaimAttachmentCopies(int32_t MaxCount);
  // Stores M as a new draft (Rtf, when given, as its editor state), then deletes DraftID if > 0.
  int32_t SaveDraft(int32_t DraftID, const TMsgFull& M, const std::string* Rtf = nullptr);
  // Gives the folder's copy with this Message-ID that still waits for its server UID the UID NewUID.
  bool AdoptPending(int32_t FolderID, const std::string& MsgID, const std::string& NewUID);

  void SetRead(int32_t ID, bool Value);
  void SetFlagged(int32_t ID, bool Value);
  void SetAnswered(int32_t ID, bool Value);
  void SetForwarded(int32_t ID, bool Value);
  void SetLabel(int32_t ID, int32_t Value);
  void MoveMessage(int32_t ID, int32_t NewFolderID, const std::string& NewUID);
  void MoveMessageToAccount(int32_t ID, int32_t NewAccountID, int32_t NewFolderID, const std::string& NewUID);
  void DeleteMessage(int32_t ID);
  // The next two leave the commit to the caller, which runs them in loops.
  void DeleteByUID(int32_t FolderID, const std::string& UID);
  // A message still marked new stays unread whatever ARead says.
  void UpdateFlagsByUID(int32_t FolderID, const std::string& UID, bool ARead, bool AFlagged, bool AAnswered);
  void MarkFolderRead(int32_t FolderID);
  // Flag changes made here wait for the server's confirmation: until it is cleared, the
  // synchronisation sends the change again and keeps the local value. Clear removes the entry
  // only while it still holds Value (a later opposite change stays pending).
  void SetPendingFlag(int32_t ID, const std::string& Flag, bool Value, int64_t UnchangedSince = 0);
  // The pending change (ID, Flag, Value) refused by the server, or again to be sent with UnchangedSince.
  void SetPendingRefused(int32_t ID, const std::string& Flag, bool Value, bool Refused, int64_t UnchangedSince);
  void ClearPendingFlag(int32_t ID, const std::string& Flag, bool Value);
  // The pending changes of the folder's copies of server messages.
  TPendingFlags PendingFlags(int32_t FolderID);
  void EmptyFolder(int32_t FolderID);

  // ---- conversations (uDB_Threads.cpp, uThread.h) ----

  // A message's conversation id; 0 while it is not threaded (or not stored).
  int64_t ThreadOf(int32_t ID);
  // Threads up to MaxCount messages a store from before left unthreaded, oldest first; 0 when none are left.
  int32_t BuildThreads(int32_t MaxCount);
  int64_t ThreadBacklogCount();
  // The conversations with their messages (of FolderID, or of every folder for 0), oldest message first.
  struct TConversation {
    int64_t ID = 0;
    std::vector<int32_t> Messages;
    std::vector<std::string> MessageIDs;
  };
  std::vector<TConversation> Conversations(int32_t FolderID);
  // Every message of ID's conversation in its account outside the trash and spam, oldest first; ID
  // alone when it is not threaded yet.
  std::vector<int32_t> ConversationMessages(int32_t ID);

  // ---- synchronisation bookkeeping (uDB_SyncState.cpp) ----

  // Of the folder's copies of server messages: how many, how many unread, the highest UID (0: none).
  void ServerCopyStats(int32_t FolderID, int64_t& Count, int64_t& Unread, int64_t& MaxUid);
  int64_t ServerCopyCount(int32_t FolderID);  // the Count alone, from the UID index
  // The flags stored for each UID of the folder.
  std::unordered_map<std::string, TStoredFlags> StoredFlags(int32_t FolderID);
  // The same for the rows of Uids only, each looked up on its own: for a few changed messages.
  std::unordered_map<std::string, TStoredFlags> StoredFlagsOf(int32_t FolderID, const std::vector<std::string>& Uids);
  // Store id and Message-ID of each copy of a server message in the folder, oldest row first.
  std::vector<std::pair<int32_t, std::string>> ServerCopyMessageIDs(int32_t FolderID);
  // What tells the folder's messages apart: their Message-IDs, and size -> store id of those
  // without one (compared by their raw bytes).
  void FolderIdentities(int32_t FolderID, std::unordered_set<std::string>& MessageIDs,
                        std::unordered_multimap<int64_t, int32_t>& NoIdBySize);

  // ---- contacts (uDB_Contacts.cpp) ----

  // Weight 1 for an address the user wrote to, 0 for one only seen in received mail.
  void AddContact(const std::string& Name, const std::string& Email, int32_t Weight);
  // Up to Max entries '"Name" <addr>' (or the bare address), most used first.
  void SearchContacts(const std::string& Text, std::vector<std::string>& L, int32_t Max);
  TContactArray GetContacts(const std::string& Search);
  // ID > 0 updates that row; else adds the address unless it is known.
  void SaveContact(int32_t ID, const std::string& Name, const std::string& Email);
  void DeleteContact(int32_t ID);
  int32_t ContactCount();
  // Recipients of sent mail (weight 1) and senders of received mail (weight 0); the number added.
  int32_t ImportContactsFromMail();
  static bool IsAutomatedAddress(const std::string& E);  // E in lower case

  // ---- raw bytes in pack files (uDB_Packs.cpp) ----

  // The folder of the store's pack files: the database file's name + "-packs".
  static std::string PackDir(const std::string& DBFile);
  // A store from before the pack files: moves the raw bytes of up to MaxBytes worth of messages
  // from the raw column into the packs; 0 when none are left.
  int32_t PackOldRaw(int64_t MaxBytes);
  int64_t UnpackedRawCount();  // messages whose raw bytes are still in the raw column
  // Removes pack files without live bytes, and moves up to MaxBytes of live bytes out of one pack
  // whose bytes are mostly those of deleted messages; 0 when there is nothing to reclaim.
  int64_t CompactPacks(int64_t MaxBytes);
  // One tick of the background work: BuildSearchIndex(MaxCount), then bounded steps of moving an
  // older store's raw bytes into packs and of reclaiming pack space. 0 when nothing is left to do.
  int32_t IdleWork(int32_t MaxCount);

  // Every message up to this id has its search row (stored as search_row_cursor; -1: not read yet).
  int32_t FIndexCursor = -1;
  std::chrono::milliseconds FIndexTickBudget{6};  // how long one BuildSearchIndex call may go on
  int FMergeCheckOps = 1000;  // virtual machine steps between looks at the clock during a merge step
  bool FUseTextIndex = true;  // false: every search scans, as the index's answers are checked against
  // New messages' index rows written with one statement (and one commit's at the latest): more are
  // cheaper a message, fewer keep each step of the interface thread short.
  size_t FIndexRowsPerStatement = 64;
  int64_t FPackLimit = 64 << 20;  // a new pack file starts once the newest holds this many bytes

private:
  friend class TQuery;
  friend class TWriteScope;
  void CreateSchema();
  void MarkSentAndDraftsRead();
  // Write-ahead log checkpoints on a background connection instead of inside COMMIT (uDB_Checkpoint.cpp).
  void StartBackgroundCheckpoints();
  void StopBackgroundCheckpoints();
  void ExecDirect(const char* SQL);
  void ExecTolerant(const char* SQL);
  sqlite3_stmt* Prepare(const std::string& SQL);
  void Recycle(const std::string& SQL, sqlite3_stmt* Stmt);
  // A statement prepared for SQL, given back for reuse when it goes out of scope.
  struct TPrepared {
    TPrepared(TMailDB& DB, const std::string& SQL) : DB(DB), SQL(SQL), Stmt(DB.Prepare(SQL)) {}
    ~TPrepared() { DB.Recycle(SQL, Stmt); }
    TPrepared(const TPrepared&) = delete;
    TPrepared& operator=(const TPrepared&) = delete;
    TMailDB& DB;
    const std::string& SQL;
    sqlite3_stmt* const Stmt;
  };
  void Bind(sqlite3_stmt* Stmt, const TArgs& Args, bool Copy);
  void EnsureTransaction();
  static TMsgSummary ReadSummary(const TQuery& Q);
  // The messages matching Condition (constant SQL on the messages table) with their attachments and
  // search rows, in one savepoint.
  void DeleteMessagesWhere(const std::string& Condition, const TArgs& Args);
  void WriteSearchRow(int32_t ID, const std::string& Text);
  // GetMessageList's rows; IdsOnly: only ID, IsRead and Date are read.
  TMsgSummaryArray FindMessages(int32_t FolderID, const std::string& Search, TListFilter Filter, TSearchScope Scope,
                                int32_t AccountID, bool Deep, bool IdsOnly);
  void UnifiedInboxIDs(std::vector<int32_t>& IDs, int32_t& UnreadCount);  // GetMessageIDs of all inboxes
  int64_t SearchRowCursor();
  void MoveSearchRowCursor(int64_t To);

  // ---- conversations (uDB_Threads.cpp) ----
  static const char* const ThreadSchema[];
  // Threads stored message ID into its account's conversations now; returns its conversation id.
  int64_t ThreadStored(int32_t ID, int32_t AccountID, const std::string& MessageID, const std::string& InReplyTo,
                       const std::string& References);
  int64_t FLastEmptyThread = 1;  // the last id given to a conversation of empty containers; 1: not read yet

  // ---- text index (uDB_TextIndex.cpp) ----
  static const char* const TextIndexSchema;
  static const char* const TextIndexed;  // SQL: message m has its row in the text index
  // Adds the messages m matching Condition that are not indexed yet; removes those that are.
  void IndexText(const std::string& Condition, const TArgs& Args);
  void UnindexText(const std::string& Condition, const TArgs& Args);
  // Every message up to the cursor is indexed; above it, only those with an index row.
  int64_t TextIndexCursor();
  bool TextBacklog();
  void DropOldTextIndex();
  // Rows for the index (Delete: their removal) wait in a temporary table until FlushStagedText.
  void StageText(const std::string& Condition, const TArgs& Args, bool Delete);
  void StageRow(int64_t ID, std::vector<std::string> Cols, bool Delete);
  // Stages message ID's row out of the word index and back in with its search row rewritten to Text
  // (written here); the row's other values are made once for both.
  void RestageWithSearchText(int32_t ID, const std::string& Text);
  // Stages the new message ID's index row that PrepareInsert made; the row and terms move out of Prep.
  void StageIndexRow(int32_t ID, TInsertPrep& Prep);
  void InsertStagedRows();
  static void MakeIndexRow(const TMsgFull& M, const std::string& Raw, TInsertPrep& Prep);
  void FlushStagedText();
  int32_t BuildTextIndexUntil(int32_t MaxCount, std::chrono::steady_clock::time_point Deadline, bool AtLeastOne);
  // An idle tick's writes to the word index merge none of its segments (FTS5's automatic and crisis
  // merges can rewrite megabytes inside one insert); EndDeferredMerges puts the store's settings
  // back in the same transaction and leaves the merging to MergeTextIndex at the next tick.
  void DeferTextMerges();
  void EndDeferredMerges();
  // Merge steps of the word index's segments until Until, each committed on its own; one still
  // running at Until is undone. True while there is more to merge.
  bool MergeTextIndex(std::chrono::steady_clock::time_point Until);
  // BuildSearchIndex's work after the merging.
  int32_t IndexTick(int32_t MaxCount, std::chrono::steady_clock::time_point Deadline);
  void ForEachTextRow(const std::string& Condition, const TArgs& Args,
                      const std::function<void(int64_t, std::vector<std::string>&)>& Fn);
  // The index's expression for one search word, Exact when its rows need no check with LIKE;
  // false when the index cannot narrow the word down.
  bool WordMatch(const std::string& Word, std::string& Expr, bool& Exact);
  enum TTextColumns { tcFields, tcDeep, tcRawFallback };
  static std::string TextMatch(const std::string& Expr, TTextColumns Columns);
  // search_raw(), with which SQL reads raw messages as searches do, and the index's staging table.
  void RegisterSearchFunctions();
  [[noreturn]] void Fail(const std::string& What);

  // ---- raw bytes in pack files (uDB_Packs.cpp) ----
  struct TRawPlace {
    int64_t Pack = 0, Pos = 0, Len = 0;
    uint32_t Sum = 0;
  };
  static const char* const PackSchema[];
  // Appends Raw to the open pack (a new one past the size limit) and records it as message ID's.
  void StoreRaw(int32_t ID, std::string Raw, uint32_t Sum);
  bool FindRaw(int32_t ID, TRawPlace& P);
  // The bytes at P; Verify: checked against the checksum (throws when they differ).
  std::string ReadRaw(const TRawPlace& P, bool Verify);
  // Before the messages matching Condition go: their raw bytes become dead space, erased after the commit.
  void ForgetRaw(const std::string& Condition, const TArgs& Args);
  void FlushPacks();     // before every COMMIT: the bytes it points at are on disk first
  void EraseDeadRaw();   // after a COMMIT
  // At open, holding the write lock: bytes and files no committed row points at are dropped.
  void ReclaimPackGarbage();
  void RegisterRawFunction();  // msg_raw(id [, max bytes]) for SQL
  TPackFiles& Packs();

  sqlite3* FConn = nullptr;
  std::string FFileName;
  std::unordered_multimap<std::string, sqlite3_stmt*> FIdle;  // prepared statements ready for reuse
  int FScopeDepth = 0;
  bool FCommitPending = false;
  int64_t FTextCursor = -1;  // -1: not read yet
  bool FMergeDebt = false;   // the ticks wrote segments to the word index that are still to merge
  struct TTermHash {
    using is_transparent = void;
    size_t operator()(std::string_view S) const { return std::hash<std::string_view>()(S); }
  };
  using TTermSet = std::unordered_set<std::string, TTermHash, std::equal_to<>>;
  TTermSet FStagedTerms;  // terms of the staged rows, for msg_terms
  // New messages' index rows (PrepareInsert's) waiting to go in together.
  std::vector<std::pair<int32_t, std::vector<std::string>>> FStagedRows;
  std::unique_ptr<TCheckpointer, TCheckpointerEnd> FCheckpointer;
  std::unique_ptr<TPackFiles, TPackFilesEnd> FPacks;
  std::vector<TRawPlace> FDeadRaw;  // raw bytes of messages deleted in the open transaction
};

// A writing operation of several statements: rolled back to its start unless Release is called,
// so a failure halfway never reaches a later Commit.
class TWriteScope {
public:
  explicit TWriteScope(TMailDB& DB);
  ~TWriteScope();
  TWriteScope(const TWriteScope&) = delete;
  TWriteScope& operator=(const TWriteScope&) = delete;
  void Release();

private:
  TMailDB& FDB;
  std::string FName;
  size_t FDeadMark;  // raw bytes the scope gives up are kept again when it is undone
  size_t FStagedMark;  // index rows staged within the scope are dropped when it is undone
  bool FDone = false;
};

// A folder path as the store keys it: IMAP's INBOX, which is the same in any letter case, as
// "INBOX"; every other path exactly as the server spells it.
std::string NormalFolderPath(const std::string& Path);

// The UID of a copy that exists only here (imported, or filed locally): "L", the time to the
// millisecond and N. Such a UID is never taken for a message that vanished from the server.
std::string NewLocalUid(int32_t N);
bool IsLocalUid(const std::string& Uid);

// Ids used in place of a folder id for the three smart views.
constexpr int32_t SMART_ALL_INBOX = -1;
constexpr int32_t SMART_UNREAD = -2;
constexpr int32_t SMART_FLAGGED = -3;

// The stored form of a password: Base64 of its bytes XORed with this installation's 15-character
// key (made at random on first use, kept in the configuration folder with mode 0600).
std::string ObfuscatePwd(const std::string& S);
// Empty for empty or undecodable text, and when this installation has no key.
std::string RevealPwd(const std::string& S);
// The two directions with a given key; the key is never empty.
std::string ObfuscateWithKey(const std::string& S, const std::string& Key);
std::string RevealWithKey(const std::string& S, const std::string& Key);

extern TMailDB* MailDB;  // the process's store, from start-up to shutdown

// ---- data folder (uDB_DataDir.cpp) ----
// The folder of "tovanmail.db" is kept in "datamap.ini" in the configuration folder, section "data":
// "dir" (empty: the default folder), "pending" (a requested new folder) and "mode" ("move" or "use").

std::string DefaultDataDir();     // the configuration folder
std::string DataIniFile();        // the configuration folder + "datamap.ini"
std::string ConfiguredDataDir();  // "dir" with a trailing "/"; empty when none is set
std::string CurrentDataDir();     // the configured folder when it exists, else the default one
// The database file of the current data folder; creates the folder when missing.
std::string DefaultDBFile();
// False when the file cannot be written.
bool WriteDataIni(const std::string& Dir, const std::string& Pending, const std::string& Mode);
// Records a move (or, with UseExisting, the use of a database already there) for the next start.
// False when it could not be recorded; then no restart is requested.
bool RequestDataDir(const std::string& NewDir, bool UseExisting);
extern bool DataRestartRequested;  // the user asked in this run to move the data folder

// The questions and windows of a relocation; the program shows them, tests answer them.
class TDataDirDialogs {
public:
  virtual ~TDataDirDialogs() = default;
  virtual bool AskYesNo(const std::string& Caption, const std::string& Text) = 0;  // a warning; true for Yes
  virtual void ShowError(const std::string& Caption, const std::string& Text) = 0;
  virtual void ShowProgress(const std::string& Caption, const std::string& Line1, const std::string& Line2) = 0;
  // Replaces the second line and lets the interface catch up.
  virtual void SetProgressText(const std::string& Line2) = 0;
  virtual void CloseProgress() = 0;
};

// At start-up, before the store opens: carries out a pending move, or asks what to do when the
// configured folder cannot be reached. False when the user chose to stop the program.
bool ApplyPendingDataDir(TDataDirDialogs& UI);

// Copies Src to Dst (created or truncated, mode 0600) in 4 MiB chunks and flushes it to disk;
// Progress, when given, gets "n van m MB gekopieerd…" after each chunk. True when every byte arrived.
bool CopyWithProgress(const std::string& Src, const std::string& Dst,
                      const std::function<void(const std::string&)>& Progress);

// An account's OAuth tokens in the keyring of store KeyringStore, and only there: false with
// Error when no keyring answers (the tokens are then not kept at all). No store access, so any
// thread may call them.
bool PutOAuthTokens(const std::string& KeyringStore, int32_t AccountID, const TOAuthTokens& T, std::string& Error);
// True with T empty when the keyring holds none.
bool GetOAuthTokens(const std::string& KeyringStore, int32_t AccountID, TOAuthTokens& T, std::string& Error);
bool DropOAuthTokens(const std::string& KeyringStore, int32_t AccountID, std::string& Error);
