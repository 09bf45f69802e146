// uDB_Checkpoint.cpp — copying the write-ahead log into the database file on a thread of its own.
//
// SQLite's automatic checkpoint runs inside the COMMIT that crosses its threshold: a copy of the log
// and two flushes to disk while the caller waits. Here a commit only notes the log's size; past the
// same threshold a background connection runs a passive checkpoint, which never blocks the store's
// connection and leaves durability as it was (the log is the durable copy until it is copied).
#include <sqlite3.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "uDB.h"

namespace {

constexpr int CheckpointPages = 1000;  // SQLite's own default threshold

}  // namespace

class TCheckpointer {
public:
  explicit TCheckpointer(std::string FileName) : FFileName(std::move(FileName)) {}
  ~TCheckpointer() {
    {
      std::lock_guard<std::mutex> L(FLock);
      FStop = true;
    }
    FWake.notify_one();
    if (FThread.joinable()) FThread.join();
  }

  // From the store's thread, after each commit.
  void LogGrew(int Pages) {
    if (Pages < CheckpointPages) return;
    {
      std::lock_guard<std::mutex> L(FLock);
      FWanted = true;
      if (!FThread.joinable()) FThread = std::thread([this] { Run(); });
    }
    FWake.notify_one();
  }

private:
  void Run() {
    sqlite3* Db = nullptr;
    if (sqlite3_open_v2(FFileName.c_str(), &Db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
      sqlite3_close_v2(Db);
      return;  // the store's own close still checkpoints
    }
    // A connection finds the log at its first read; until then it has nothing to checkpoint.
    sqlite3_exec(Db, "PRAGMA schema_version", nullptr, nullptr, nullptr);
    std::unique_lock<std::mutex> L(FLock);
    for (;;) {
      FWake.wait(L, [this] { return FStop || FWanted; });
      if (FStop) break;
      FWanted = false;
      L.unlock();
      sqlite3_wal_checkpoint_v2(Db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
      L.lock();
    }
    L.unlock();
    sqlite3_close_v2(Db);
  }

  std::string FFileName;
  std::mutex FLock;
  std::condition_variable FWake;
  bool FStop = false, FWanted = false;
  std::thread FThread;
};

namespace {

int OnWalCommit(void* Checkpointer, sqlite3*, const char*, int Pages) {
  static_cast<TCheckpointer*>(Checkpointer)->LogGrew(Pages);
  return SQLITE_OK;
}

}  // namespace

void TCheckpointerEnd::operator()(TCheckpointer* C) const { delete C; }

void TMailDB::StartBackgroundCheckpoints() {
  FCheckpointer.reset(new TCheckpointer(FFileName));
  sqlite3_wal_hook(FConn, OnWalCommit, FCheckpointer.get());  // replaces the automatic checkpoint
}

void TMailDB::StopBackgroundCheckpoints() {
  if (FConn) sqlite3_wal_hook(FConn, nullptr, nullptr);
  FCheckpointer.reset();
}
