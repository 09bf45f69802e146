// TrackedWatcher.h — an IDLE watcher that is in Live from its making to its freeing, so a test sees
// which watchers the code under test still holds.
#pragma once
#include <set>
#include <string>
#include <vector>

#include "uMailNet.h"

struct TTrackedWatcher : TIdleThread {
  std::set<TTrackedWatcher*>& Live;
  TTrackedWatcher(const TAccount& A, const std::string& Path, int32_t TimeoutSec, std::set<TTrackedWatcher*>& L)
      : TIdleThread(A, Path, TimeoutSec), Live(L) {
    Live.insert(this);
  }
  ~TTrackedWatcher() override { Live.erase(this); }
};

// The paths of the watchers in Live of folders other than the Inbox not told to stop.
inline std::vector<std::string> WatchedBesideInbox(const std::set<TTrackedWatcher*>& Live) {
  std::vector<std::string> Paths;
  for (TTrackedWatcher* T : Live)
    if (T->Path() != "INBOX" && !T->Terminated()) Paths.push_back(T->Path());
  return Paths;
}
