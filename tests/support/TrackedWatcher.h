// TrackedWatcher.h — an IDLE watcher that is in Live from its making to its freeing, so a test sees
// which watchers the code under test still holds.
#pragma once
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "uMailNet.h"

// Watchers free themselves on their own threads: Live is changed and read under this lock.
inline std::mutex& LiveLock() {
  static std::mutex M;
  return M;
}

struct TTrackedWatcher : TIdleThread {
  std::set<TTrackedWatcher*>& Live;
  TTrackedWatcher(const TAccount& A, const std::string& Path, int32_t TimeoutSec, std::set<TTrackedWatcher*>& L)
      : TIdleThread(A, Path, TimeoutSec), Live(L) {
    std::lock_guard<std::mutex> G(LiveLock());
    Live.insert(this);
  }
  ~TTrackedWatcher() override {
    std::lock_guard<std::mutex> G(LiveLock());
    Live.erase(this);
  }
};

// The paths of the watchers in Live of folders other than the Inbox not told to stop.
inline std::vector<std::string> WatchedBesideInbox(const std::set<TTrackedWatcher*>& Live) {
  std::vector<std::string> Paths;
  std::lock_guard<std::mutex> G(LiveLock());
  for (TTrackedWatcher* T : Live)
    if (T->Path() != "INBOX" && !T->Terminated()) Paths.push_back(T->Path());
  return Paths;
}

inline size_t LiveCount(const std::set<TTrackedWatcher*>& Live) {
  std::lock_guard<std::mutex> G(LiveLock());
  return Live.size();
}
