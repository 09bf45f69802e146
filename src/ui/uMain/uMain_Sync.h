// uMain_Sync.h — when the main window fetches mail and what the user sees while and after it does:
// one synchronisation worker at a time, one folder request kept for later, the automatic check,
// the status line, the new-mail notice and the reaction to store changes made elsewhere.
#pragma once
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "uMailNet.h"
#include "uTypes.h"

class QLabel;
class QSystemTrayIcon;
class QTimer;
class TFlatButton;

// What a finished synchronisation reports.
class ISyncResult {
public:
  virtual ~ISyncResult() = default;
  virtual TSyncMode Mode() const = 0;
  virtual int32_t NewCount() const = 0;
  virtual const std::string& NewSummary() const = 0;
  virtual const std::vector<std::string>& NewPerAccount() const = 0;  // "account id=count"
  virtual const std::vector<std::string>& Errors() const = 0;
};

struct TSyncRequest {
  TSyncMode Mode = smQuick;
  int32_t AccountId = 0;  // 0: all accounts
  std::string Path;       // one folder's path for smFolder
  TAccountArray Accounts;
  int32_t MaxFirst = 0;
  bool SyncFlags = false;
  int32_t TimeoutSec = 0;
};

// How a worker reports back, always on the interface thread.
struct TSyncEvents {
  TStatusEvent OnStatus;
  std::function<void()> OnFolderDone;
  std::function<void(const ISyncResult& R)> OnDone;  // the last event of a worker
  // The factory puts here how the worker is asked to end; called only before OnDone has run.
  std::shared_ptr<std::function<void()>> Terminate = std::make_shared<std::function<void()>>();
};

// Starts a worker for R reporting through E; false when none could be started.
using TSyncWorkerFactory = std::function<bool(const TSyncRequest& R, const TSyncEvents& E)>;
// The real one: a TSyncThread on its own thread, freeing itself after its done event.
TSyncWorkerFactory ThreadSyncWorker();
// Runs the workers' hand-overs and the window's events while Busy holds, at most LimitMs; true when
// Busy ended. For closing, where the workers' last events must still be delivered.
bool RunHandOversWhile(const std::function<bool()>& Busy, int64_t LimitMs);
// Workers ThreadSyncWorker started that have not yet ended (their last hand-over not yet run).
int SyncWorkersAlive();
// Runs the workers' hand-overs until none is alive or LimitMs passed; true when none is left.
bool WaitForSyncWorkers(int LimitMs);

// What the window provides. Every entry may be empty.
struct TSyncHost {
  std::function<const TAccountArray&()> RefreshAccounts;  // reloads the window's accounts and returns them
  std::function<int()> FolderNodeCount;                   // folders in the tree
  std::function<void()> RefreshTree;
  std::function<void()> UpdateCounts;  // tree numbers, caption and unread badge
  std::function<void(bool KeepSel)> RefreshList;
  std::function<void(const std::string& Text, int Progress)> SetStatus;
  std::function<void(int32_t AccountId)> ExpandAccount;  // opens a collapsed account node
  std::function<int32_t()> CurFolder;
  // The sync button's new caption ("Bezig…", "Ophalen"), for a toolbar that lays out its captions
  // itself; without it the button takes the caption and fits its width.
  std::function<void(const QString& Caption)> SyncCaption;
};

class TSyncControl : public QObject {
  Q_OBJECT
public:
  TSyncControl(const TSyncHost& Host, QObject* Parent = nullptr);
  ~TSyncControl() override;

  TSyncWorkerFactory Factory;              // ThreadSyncWorker unless a test replaces it
  std::function<TDateTime()> Now;          // the wall clock
  // Shows the new-mail notice; the default uses the tray, else a desktop notification.
  std::function<void(const QString& Title, const QString& Text)> ShowBalloon;

  // Widgets the controller changes; any may be nullptr.
  TFlatButton* FBtnSync = nullptr;
  QLabel* FStatusRight = nullptr;
  QSystemTrayIcon* FTray = nullptr;
  QTimer* FCheckTimer = nullptr;  // owned here

  bool Running() const { return FRunning; }
  // Closing: the running worker and the push watchers are asked to end and nothing they report
  // reaches this controller or its window any more, except that the worker's end clears Running;
  // no new run or watcher starts.
  void Stop();
  // Stop, then runs hand-overs until the worker and the watchers ended or LimitMs passed; true when
  // they all ended.
  bool StopAndWait(int LimitMs);
  void ActSync();
  void SyncMenuClick(int ATag);  // 1 quick, 2 all folders, 3 this folder
  void StartSync(TSyncMode Mode, int32_t AccountId, const std::string& Path);
  void StartFolderSync(int32_t FolderId, bool Force);
  void CheckTimer() { ActSync(); }
  // The automatic check after a settings change: off at 0 minutes, else every CheckIntervalMin.
  void ApplyCheckInterval();
  void StoreChanged();
  // Push: while Settings->PushMail is on, one IDLE watcher per enabled IMAP account watches its
  // Inbox, and one more the folder the window shows when that is another folder of such an account;
  // a change there starts a folder run as opening the folder would. Watchers follow the accounts and
  // the setting each time this runs (after every full run and a settings change).
  void ApplyPush();
  // The window shows another folder (Host.CurFolder): the viewed-folder watcher follows it.
  void FolderViewed() {
    if (FPushBegun) ApplyViewWatcher();
  }
  size_t PushWatchers() const { return FWatchers.size(); }  // Inbox watchers
  int32_t ViewWatchedFolder() const { return FViewed.Thread ? FViewedFolder : 0; }
  // After a settings change: ApplyPush once push has begun (the first full run begins it).
  void PushSettingsChanged() {
    if (FPushBegun) ApplyPush();
  }
  // Makes the IDLE watcher for a folder of an account; replaced by tests.
  std::function<TIdleThread*(const TAccount& A, const std::string& Path)> NewWatcher;
  void ShowNewMailAccounts(const std::vector<std::string>& List);
  std::string NewMailText(const std::vector<std::string>& List) const;

  // Worker events.
  void SyncStatus(const std::string& Text, int Progress);
  void SyncFolderDone();
  void SyncDone(const ISyncResult& R);

  int32_t FPendingFolder = 0, FDelayFolder = 0;
  bool FPendingForced = false, FDelayForced = false;  // the folder's run was asked for outright
  std::map<int32_t, TDateTime> FFolderSynced;  // folder id → when its last folder run started

private:
  struct TWatcher {
    TIdleThread* Thread = nullptr;  // frees itself once stopped
    std::string Key;                // the account's connection (and path) as the watcher was started with it
  };
  TIdleThread* StartWatcher(const TAccount& A, const std::string& Path, std::function<void()> OnChange,
                            bool ReportState);
  void StopWatcher(TWatcher& W);
  void ReapWatchers();  // frees the stopped watchers that have ended
  void ApplyViewWatcher();
  const TAccount* ViewableFolder(int32_t FolderId, TFolderInfo& F) const;
  void PushInboxChange(int32_t AccountId);
  void PushChange(int32_t FolderId);
  void PushState(int32_t AccountId, const TIdleThread* T, bool Up, const std::string& Why);
  void AnnounceNewMail(const ISyncResult& R);
  std::map<int32_t, TWatcher> FWatchers;  // by account id
  TWatcher FViewed;                       // the folder the window shows, when not an Inbox
  int32_t FViewedFolder = 0;
  std::vector<TIdleThread*> FStopping;    // terminated, not yet ended
  std::set<int32_t> FPushFolders;         // folders whose run a push change asked for
  bool FRunIsPush = false;                // the folder run under way is one of them
  bool FPushBegun = false;
  std::shared_ptr<int> FAlive = std::make_shared<int>(0);  // what the watchers' events check
  void AsyncFolderSync();
  bool FolderCountChanged() const;
  void SetSyncButton(bool Busy);
  void DefaultBalloon(const QString& Title, const QString& Text);

  TSyncHost FHost;
  bool FRunning = false;
  bool FStopped = false;
  // What the running worker's events reach: this controller until Stop or its end.
  struct TLink {
    TSyncControl* Ctl = nullptr;
    bool* Running = nullptr;  // still cleared by the worker's end after Stop
    std::shared_ptr<std::function<void()>> Terminate;
  };
  std::shared_ptr<TLink> FLink;
};

// "hh:nn" of a date-time.
std::string TimeHHNN(TDateTime D);
