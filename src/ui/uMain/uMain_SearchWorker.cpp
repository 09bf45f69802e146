// uMain_SearchWorker.cpp — one thread, one reading connection, the newest search wins.
#include "uMain_SearchWorker.h"

#include <QMetaObject>

TSearchWorker::TSearchWorker(const std::string& DBFile, QObject* Parent)
    : QObject(Parent), FDB(std::make_unique<TMailDB>(DBFile, TMailDB::TReadOnly{})) {
  FThread = std::thread([this] { Run(); });
}

TSearchWorker::~TSearchWorker() {
  {
    std::lock_guard<std::mutex> L(FLock);
    FStop = true;
    FWaiting.reset();
    if (FRunning) FDB->Interrupt();
  }
  FWake.notify_one();
  FThread.join();
}

void TSearchWorker::Start(uint64_t Ticket, const TListQuery& Q) {
  {
    std::lock_guard<std::mutex> L(FLock);
    FWaiting.emplace(Ticket, Q);
    FNewest = Ticket;
    // Under the lock the search under way is still running (it takes the lock to finish), so the
    // interrupt reaches its statements and never the next search's.
    if (FRunning) FDB->Interrupt();
  }
  FWake.notify_one();
}

void TSearchWorker::Cancel() {
  std::lock_guard<std::mutex> L(FLock);
  FWaiting.reset();
  FNewest = 0;
  if (FRunning) FDB->Interrupt();
}

bool TSearchWorker::Busy() const {
  std::lock_guard<std::mutex> L(FLock);
  return FWaiting || FRunning;
}

void TSearchWorker::Run() {
  std::unique_lock<std::mutex> L(FLock);
  for (;;) {
    FWake.wait(L, [this] { return FStop || FWaiting; });
    if (FStop) break;
    auto [Ticket, Q] = std::move(*FWaiting);
    FWaiting.reset();
    FRunning = Ticket;
    L.unlock();
    TSearchResult R = Search(Ticket, Q);
    L.lock();
    FRunning = 0;
    if (Ticket != FNewest || FStop) continue;
    // Delivered on this object's thread; dropped there when the object is gone by then.
    QMetaObject::invokeMethod(
        this,
        [this, R = std::move(R)]() mutable {
          {
            std::lock_guard<std::mutex> Newest(FLock);
            if (R.Ticket != FNewest) return;
          }
          if (Done) Done(R);
        },
        Qt::QueuedConnection);
  }
}

void ListIDs(TMailDB& DB, const TListQuery& Q, std::vector<int32_t>& Ids, int32_t& UnreadCount) {
  if (Q.Grouped)
    DB.GetConversationIDs(Q.FolderID, Q.Search, Q.Filter, Q.Scope, Q.AccountID, Q.Deep, Ids, UnreadCount);
  else
    DB.GetMessageIDs(Q.FolderID, Q.Search, Q.Filter, Q.Scope, Q.AccountID, Q.Deep, Ids, UnreadCount);
}

TSearchResult TSearchWorker::Search(uint64_t Ticket, const TListQuery& Q) {
  TSearchResult R;
  R.Ticket = Ticket;
  R.Query = Q;
  try {
    FDB->EndRead();  // what the store committed since the last search
    ListIDs(*FDB, Q, R.Ids, R.UnreadCount);
    FDB->EndRead();  // holds no snapshot while idle
  } catch (const EDatabaseError& E) {
    R.Ids.clear();
    R.UnreadCount = 0;
    R.Error = E.what();
    try {
      FDB->EndRead();
    } catch (const EDatabaseError&) {
    }
  }
  return R;
}
