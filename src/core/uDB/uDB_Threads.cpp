// Conversations in the store: thread_nodes holds each account's containers (uThread.h), and
// messages.thread_id each message's conversation (0: not threaded yet, a store from before).
#include "uDB.h"
#include "uDB_Text.h"
#include "uThread.h"

namespace {

// The containers of one account in thread_nodes, for the threading of one message; a rename also renames the messages. Conversation
// ids are unique within an account (a message moved to another account keeps its row id).
class TStoreThreadNodes : public TThreadNodes {
public:
  TStoreThreadNodes(TMailDB& DB, int32_t AccountID, int64_t& LastEmpty)
      : FDB(DB), FAccount(AccountID), FLastEmpty(LastEmpty) {}

  bool Find(const std::string& Key, TThreadNode& N) override {
    if (auto It = FSeen.find(Key); It != FSeen.end()) {
      N = It->second;
      return true;
    }
    auto Q = FDB.Open("SELECT parent, thread_id FROM thread_nodes WHERE account_id=:p0 AND msgid=:p1", {FAccount, Key});
    if (Q->Eof()) return false;
    N.Parent = Q->AsText(0);
    N.Thread = Q->AsInt(1);
    FSeen.emplace(Key, N);
    return true;
  }
  void Put(const std::string& Key, const TThreadNode& N) override {
    FDB.Exec("INSERT OR REPLACE INTO thread_nodes(account_id, msgid, parent, thread_id) VALUES(:p0, :p1, :p2, :p3)",
             {FAccount, Key, N.Parent, N.Thread});
    FSeen[Key] = N;
  }
  void Rename(int64_t From, int64_t To) override {
    for (auto& [Key, N] : FSeen)
      if (N.Thread == From) N.Thread = To;
    FDB.Exec("UPDATE thread_nodes SET thread_id=:p1 WHERE account_id=:p2 AND thread_id=:p0", {From, To, FAccount});
    if (From > 0)
      FDB.Exec("UPDATE messages SET thread_id=:p1 WHERE thread_id=:p0 AND account_id=:p2", {From, To, FAccount});
  }
  int64_t NewEmptyThread() override {
    if (FLastEmpty > 0) FLastEmpty = std::min<int64_t>(0, FDB.Scalar("SELECT min(thread_id) FROM thread_nodes", {}, 0));
    return --FLastEmpty;
  }

private:
  TMailDB& FDB;
  int32_t FAccount;
  int64_t& FLastEmpty;
  std::unordered_map<std::string, TThreadNode> FSeen;  // the containers this message has read or written
};

}  // namespace

const char* const TMailDB::ThreadSchema[] = {
    "CREATE TABLE IF NOT EXISTS thread_nodes(account_id INTEGER NOT NULL, msgid TEXT NOT NULL, "
    "parent TEXT NOT NULL DEFAULT '', thread_id INTEGER NOT NULL, PRIMARY KEY(account_id, msgid)) WITHOUT ROWID",
    "CREATE INDEX IF NOT EXISTS ix_thread_nodes_thread ON thread_nodes(account_id, thread_id)",
    "CREATE INDEX IF NOT EXISTS ix_msg_thread ON messages(thread_id)",
    // A folder's conversations with their newest date and unread count from the index alone.
    "CREATE INDEX IF NOT EXISTS ix_msg_folder_thread ON messages(folder_id, thread_id, date, is_read)",
    nullptr};

int64_t TMailDB::ThreadStored(int32_t ID, int32_t AccountID, const std::string& MessageID,
                              const std::string& InReplyTo, const std::string& References) {
  TStoreThreadNodes Nodes(*this, AccountID, FLastEmptyThread);
  // Renames while it is threaded pass its row by (it may still hold a conversation id of another
  // account, after a move); it takes its container's final id below.
  const int64_t Thread = ThreadMessage(Nodes, ID, ThreadKey(MessageID, ID), ThreadParents(References, InReplyTo));
  Exec("UPDATE messages SET thread_id=:p1 WHERE id=:p0", {ID, Thread});
  return Thread;
}

int32_t TMailDB::BuildThreads(int32_t MaxCount) {
  if (MaxCount <= 0) return 0;
  struct TRow {
    int32_t ID, Account;
    std::string MessageID, InReplyTo, References;
  };
  std::vector<TRow> Rows;
  for (auto Q = Open("SELECT id, account_id, message_id, in_reply_to, refs FROM messages WHERE thread_id=0 "
                     "ORDER BY id LIMIT :p0",
                     {MaxCount});
       !Q->Eof(); Q->Next())
    Rows.push_back({(int32_t)Q->AsInt(0), (int32_t)Q->AsInt(1), Q->AsText(2), Q->AsText(3), Q->AsText(4)});
  if (Rows.empty()) return 0;
  TWriteScope Scope(*this);
  for (const TRow& R : Rows) ThreadStored(R.ID, R.Account, R.MessageID, R.InReplyTo, R.References);
  Scope.Release();
  Commit();
  return (int32_t)Rows.size();
}

int64_t TMailDB::ThreadBacklogCount() { return Scalar("SELECT count(*) FROM messages WHERE thread_id=0", {}, 0); }

int64_t TMailDB::ThreadOf(int32_t ID) { return Scalar("SELECT thread_id FROM messages WHERE id=:p0", {ID}, 0); }

std::vector<TMailDB::TConversation> TMailDB::Conversations(int32_t FolderID) {
  std::vector<TConversation> L;
  const std::string Where = FolderID > 0 ? "thread_id<>0 AND folder_id=:p0" : "thread_id<>0";
  for (auto Q = Open("SELECT thread_id, id, message_id FROM messages WHERE " + Where + " ORDER BY thread_id, date, id",
                     {FolderID});
       !Q->Eof(); Q->Next()) {
    const int64_t T = Q->AsInt(0);
    if (L.empty() || L.back().ID != T) L.push_back({T, {}, {}});
    L.back().Messages.push_back((int32_t)Q->AsInt(1));
    L.back().MessageIDs.push_back(Q->AsText(2));
  }
  return L;
}

std::vector<int32_t> TMailDB::ConversationMessages(int32_t ID) {
  std::vector<int32_t> L;
  for (auto Q = Open("SELECT m.id FROM messages r JOIN messages m ON m.thread_id=r.thread_id AND "
                     "m.account_id=r.account_id LEFT JOIN folders f ON f.id=m.folder_id WHERE r.id=:p0 AND "
                     "r.thread_id<>0 AND (m.id=r.id OR coalesce(f.kind, 0) NOT IN (" +
                         KindList({fkTrash, fkSpam}) + ")) ORDER BY m.date, m.id",
                     {ID});
       !Q->Eof(); Q->Next())
    L.push_back((int32_t)Q->AsInt(0));
  if (L.empty() && Scalar("SELECT COUNT(*) FROM messages WHERE id=:p0", {ID}, 0) > 0) L.push_back(ID);
  return L;
}
