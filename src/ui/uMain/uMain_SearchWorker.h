// uMain_SearchWorker.h — the message list's searches on a thread of their own, over a reading
// connection to the store, so typing never waits for a query.
#pragma once
#include <QObject>
#include <QString>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "uDB.h"

// The arguments of the store's list query for one view.
struct TListQuery {
  int32_t FolderID = 0;  // negative: a unified view
  std::string Search;
  TListFilter Filter = lfAll;
  TSearchScope Scope = ssAll;
  int32_t AccountID = 0;
  bool Deep = false;
  bool Grouped = false;  // one row per conversation
};

// The ids of the query's rows from DB, newest first, and how many of them are unread. Throws EDatabaseError.
void ListIDs(TMailDB& DB, const TListQuery& Q, std::vector<int32_t>& Ids, int32_t& UnreadCount);

// The rows a search found, or why it failed (Error not empty).
struct TSearchResult {
  uint64_t Ticket = 0;
  std::vector<int32_t> Ids;
  int32_t UnreadCount = 0;
  TListQuery Query;  // what was searched
  std::string Error;
};

class TSearchWorker : public QObject {
  Q_OBJECT
public:
  // Opens its own connection to the store in DBFile. Throws EDatabaseError.
  explicit TSearchWorker(const std::string& DBFile, QObject* Parent = nullptr);
  ~TSearchWorker() override;  // stops the query under way and the thread

  // Runs Q as the newest search: one still waiting is dropped, one under way interrupted. Done gets
  // its result on this object's thread, unless a newer search started meanwhile.
  void Start(uint64_t Ticket, const TListQuery& Q);
  // Drops the waiting search and stops the one under way: no result comes for either.
  void Cancel();
  bool Busy() const;  // a search waits or runs

  std::function<void(TSearchResult&)> Done;

private:
  void Run();
  TSearchResult Search(uint64_t Ticket, const TListQuery& Q);

  std::unique_ptr<TMailDB> FDB;
  mutable std::mutex FLock;
  std::condition_variable FWake;
  std::optional<std::pair<uint64_t, TListQuery>> FWaiting;
  uint64_t FRunning = 0;  // the ticket of the search under way, 0 none
  uint64_t FNewest = 0;   // the ticket whose result is wanted
  bool FStop = false;
  std::thread FThread;
};
