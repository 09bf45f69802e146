// uMain_Sync.cpp — starting synchronisations, their results in the window, and the new-mail notice.
#include "uMain_Sync.h"

#include <QLabel>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/desktop/DesktopNotify.h"
#include "uDB.h"
#include "uLang.h"
#include "uMain.h"
#include "uMain_List.h"
#include "uSettings.h"
#include "uTheme.h"

namespace {

// Counts the TSyncThread workers that have been started and not yet terminated. SyncWorkersAlive
// reports it and WaitForSyncWorkers waits for it to reach zero; it is atomic so that it may be
// changed and read from different threads.
std::atomic<int> LiveSyncWorkers{0};

// TDateTime counts in days, so 2 minutes is 2 / 1440, about 0.00139. A folder synced at 10:00:00
// is skipped when opened again at 10:01:30 and runs again at 10:02:30.
constexpr TDateTime FolderThrottleDays = 2.0 / (24 * 60);  // a folder opened again within 2 minutes

// The finished TSyncThread seen through the result interface; valid during its done event only.
class TThreadResult : public ISyncResult {
public:
  explicit TThreadResult(const TSyncThread& T) : FT(T) {}
  TSyncMode Mode() const override { return FT.Mode(); }
  int32_t NewCount() const override { return FT.NewCount(); }
  const std::string& NewSummary() const override { return FT.NewSummary(); }
  const std::vector<std::string>& NewPerAccount() const override { return FT.NewPerAccount(); }
  const std::vector<std::string>& Errors() const override { return FT.Errors(); }

private:
  const TSyncThread& FT;
};

// "5=3" → 5 and "3"; a name that is not a number reads as 0.
void SplitEntry(const std::string& Entry, int32_t& Id, std::string& Value) {
  const size_t Eq = Entry.find('=');
  const std::string Name = Entry.substr(0, Eq);
  Value = Eq == std::string::npos ? std::string() : Entry.substr(Eq + 1);
  char* End = nullptr;
  const long V = std::strtol(Name.c_str(), &End, 10);
  // The whole name must be digits: "5x=3" stops at the x and gives 0, and so does "=3" with its
  // empty name. An entry without "=" keeps its number and gets an empty value.
  Id = (End && *End == 0 && !Name.empty()) ? (int32_t)V : 0;
}

}  // namespace

std::string TimeHHNN(TDateTime D) {
  const TDateParts P = DecodeDateTime(D);
  char Buf[8];
  std::snprintf(Buf, sizeof Buf, "%02d:%02d", P.Hour, P.Minute);
  return Buf;
}

// Makes the factory that TSyncControl uses by default. The returned function wires the request and
// events to a new TSyncThread and returns true once it runs; on false no worker is left and no
// OnDone will come.
TSyncWorkerFactory ThreadSyncWorker() {
  return [](const TSyncRequest& R, const TSyncEvents& E) {
    auto* T = new TSyncThread(R.Accounts, R.MaxFirst, R.SyncFlags, R.TimeoutSec);
    T->SetMode(R.Mode, R.AccountId, R.Path);
    T->OnStatus = E.OnStatus;
    T->OnFolderDone = [E](void*) {
      if (E.OnFolderDone) E.OnFolderDone();
    };
    T->OnDone = [E](void* Sender) {
      *E.Terminate = nullptr;  // the worker frees itself from here on
      if (E.OnDone) E.OnDone(TThreadResult(*static_cast<TSyncThread*>(Sender)));
    };
    T->OnTerminate = [] { --LiveSyncWorkers; };
    *E.Terminate = [T] { T->Terminate(); };
    // Counted before Start, because a quick worker could otherwise reach OnTerminate first and
    // take the count below zero. A failed Start takes the count back here.
    ++LiveSyncWorkers;
    if (T->Start()) return true;  // frees itself after OnDone
    --LiveSyncWorkers;
    *E.Terminate = nullptr;
    // A thread that never started won't free itself, so it is deleted here, after the Terminate
    // slot that points to it has been cleared.
    delete T;
    return false;
  };
}

int SyncWorkersAlive() { return LiveSyncWorkers; }

// Keeps this thread serving while it waits: CheckSynchronize runs the steps that workers queued
// for it, processEvents the Qt events. With a plain sleep the done event would never run and Busy
// would stay true. Slots can therefore run inside this call. Returns false when LimitMs passes
// first; if Busy is false at once, even a limit of 0 gives true.
bool RunHandOversWhile(const std::function<bool()>& Busy, int64_t LimitMs) {
  QElapsedTimer Waited;
  Waited.start();
  while (Busy()) {
    if (Waited.elapsed() >= LimitMs) return false;
    CheckSynchronize(20);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

bool WaitForSyncWorkers(int LimitMs) {
  return RunHandOversWhile([] { return LiveSyncWorkers > 0; }, LimitMs);
}

// Factory, Now, ShowBalloon and NewWatcher are set to working defaults here and are called through
// these members, so each can be replaced after construction.
TSyncControl::TSyncControl(const TSyncHost& Host, QObject* Parent)
    : QObject(Parent), Factory(ThreadSyncWorker()), Now(NowDateTime), FHost(Host) {
  ShowBalloon = [this](const QString& Title, const QString& Text) { DefaultBalloon(Title, Text); };
  FCheckTimer = new QTimer(this);
  connect(FCheckTimer, &QTimer::timeout, this, &TSyncControl::CheckTimer);
  NewWatcher = [](const TAccount& A, const std::string& Path) {
    return new TIdleThread(A, Path, Settings->TimeoutSec);
  };
}

// Stop silences the events first, and clearing Running keeps a sync worker that ends later from
// writing to the FRunning of a destroyed object.
TSyncControl::~TSyncControl() {
  Stop();
  if (FLink) FLink->Running = nullptr;
  // A terminated watcher hands nothing more to this thread once the steps it queued have run; one
  // still making a connection after that is left to end with the process.
  const auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!FStopping.empty() && std::chrono::steady_clock::now() < Until) {
    CheckSynchronize(20);
    ReapWatchers();
  }
  CheckSynchronize(0);
}

namespace {

// Everything a watcher's connection depends on, so a changed password or port gives a different
// key and leads to a new watcher. The line breaks keep fields apart: without them host "mail1"
// with port 43 and host "mail" with port 143 would both read "mail143".
std::string WatchKey(const TAccount& A) {
  return A.InHost + '\n' + std::to_string(A.InPort) + '\n' + std::to_string(A.InSecurity) + '\n' + A.InUser + '\n' +
         A.InPass;
}

}  // namespace

// Brings the Inbox watchers in line with the settings: it works out which accounts want one, stops
// those that are no longer wanted or whose key changed, then starts the ones that lack one. With
// push turned off the wanted set is empty, so all of them stop. Calling it again without changes
// leaves running watchers alone.
void TSyncControl::ApplyPush() {
  if (FStopped) return;
  FPushBegun = true;
  ReapWatchers();
  static const TAccountArray None;
  const TAccountArray& Accounts = Settings->PushMail && FHost.RefreshAccounts ? FHost.RefreshAccounts() : None;
  std::map<int32_t, const TAccount*> Wanted;
  for (const TAccount& A : Accounts)
    if (A.Enabled && A.InProto == ipIMAP && !A.InHost.empty()) Wanted[A.ID] = &A;
  for (auto It = FWatchers.begin(); It != FWatchers.end();) {
    auto W = Wanted.find(It->first);
    if (W != Wanted.end() && WatchKey(*W->second) == It->second.Key) {
      ++It;
      continue;
    }
    StopWatcher(It->second);
    It = FWatchers.erase(It);
  }
  // A watcher stopped above for a changed key has left FWatchers, so its account counts as lacking
  // one here and gets a new watcher with the current settings.
  for (const auto& [Id, A] : Wanted) {
    if (FWatchers.count(Id)) continue;
    const int32_t AccountId = Id;
    if (TIdleThread* T = StartWatcher(*A, "INBOX", [this, AccountId] { PushInboxChange(AccountId); }, true))
      FWatchers[Id] = {T, WatchKey(*A)};
  }
  // Comes last because ViewableFolder looks in FWatchers for the account's Inbox watcher, which
  // has to be up to date by then.
  ApplyViewWatcher();
}

// Returns a running watcher, or null when none could be made or started. The caller keeps the
// pointer and ends it through StopWatcher, never by deleting it directly.
TIdleThread* TSyncControl::StartWatcher(const TAccount& A, const std::string& Path, std::function<void()> OnChange,
                                        bool ReportState) {
  TIdleThread* T = NewWatcher ? NewWatcher(A, Path) : nullptr;
  if (!T) return nullptr;
  // ReapWatchers deletes the thread after it ends. If it freed itself, the pointers in FWatchers,
  // FViewed and FStopping would dangle.
  T->FreeOnTerminate = false;
  // The watcher's events run on this thread; once this object is gone they do nothing.
  const int32_t AccountId = A.ID;
  const std::weak_ptr<int> Alive = FAlive;
  T->OnChange = [Alive, OnChange = std::move(OnChange)](int32_t, const std::string&) {
    if (!Alive.expired()) OnChange();
  };
  T->OnState = [this, Alive, AccountId, T, ReportState](bool Up, const std::string& Why) {
    if (ReportState && !Alive.expired()) PushState(AccountId, T, Up, Why);
  };
  if (T->Start()) return T;
  delete T;
  return nullptr;
}

// The account of FolderId when push should watch that folder beside the account's Inbox: a server
// folder other than the Inbox, of an account whose Inbox is watched by a server that has IDLE.
const TAccount* TSyncControl::ViewableFolder(int32_t FolderId, TFolderInfo& F) const {
  // Ids of 0 and below, such as unified views, have no single folder to watch, and neither do
  // folders whose path is empty or begins with "#".
  if (FolderId <= 0 || !MailDB->GetFolder(FolderId, F) || F.Path.empty() || F.Path.rfind('#', 0) == 0) return nullptr;
  if (F.Kind == fkInbox || QStr(F.Path).compare("INBOX", Qt::CaseInsensitive) == 0) return nullptr;
  const auto W = FWatchers.find(F.AccountID);
  if (W == FWatchers.end() || !W->second.Thread || W->second.Thread->Unsupported()) return nullptr;
  static const TAccountArray None;
  const TAccountArray& Accounts = FHost.RefreshAccounts ? FHost.RefreshAccounts() : None;
  // The key must still match the running Inbox watcher: after an account is edited, its folder is
  // not watched until ApplyPush has replaced that watcher. The returned pointer refers to the
  // host's account list, so use it before the list is refreshed again.
  for (const TAccount& A : Accounts)
    if (A.ID == F.AccountID && WatchKey(A) == W->second.Key) return &A;
  return nullptr;
}

// Keeps at most one extra watcher, on the folder now open. If folder, path and account settings
// are unchanged the present one stays; otherwise it is stopped, and a new one starts only when
// ViewableFolder finds an account.
void TSyncControl::ApplyViewWatcher() {
  if (FStopped) return;
  ReapWatchers();
  const int32_t Id = FHost.CurFolder ? FHost.CurFolder() : 0;
  TFolderInfo F;
  const TAccount* A = Settings->PushMail ? ViewableFolder(Id, F) : nullptr;
  const std::string Key = A ? WatchKey(*A) + '\n' + F.Path : std::string();
  if (A && FViewed.Thread && FViewedFolder == Id && FViewed.Key == Key) return;
  StopWatcher(FViewed);
  FViewedFolder = 0;
  if (!A) return;
  // The account's Inbox watcher tells of an interruption; this one stays silent.
  if (TIdleThread* T = StartWatcher(*A, F.Path, [this, Id] { PushChange(Id); }, false)) {
    FViewed = {T, Key};
    FViewedFolder = Id;
  }
}

// Asks the thread to end without waiting, so the window doesn't stall on a network call. The
// thread moves to FStopping for ReapWatchers to delete, and the cleared pointer makes a second
// call do nothing.
void TSyncControl::StopWatcher(TWatcher& W) {
  if (!W.Thread) return;
  W.Thread->Terminate();
  FStopping.push_back(W.Thread);
  W.Thread = nullptr;
}

// Deletes only the threads that report Done, so WaitFor has next to nothing left to wait for. The
// others stay in the list for a later call.
void TSyncControl::ReapWatchers() {
  for (auto It = FStopping.begin(); It != FStopping.end();) {
    if (!(*It)->Done()) {
      ++It;
      continue;
    }
    (*It)->WaitFor();
    delete *It;
    It = FStopping.erase(It);
  }
}

void TSyncControl::PushInboxChange(int32_t AccountId) {
  const int32_t Inbox = MailDB->FolderByKind(AccountId, fkInbox);
  if (Inbox > 0) PushChange(Inbox);  // else the first run makes it
}

// The mark in FPushFolders lets the run announce its new mail. It stays until StartFolderSync
// really starts that folder, so it survives a wait behind another run.
void TSyncControl::PushChange(int32_t FolderId) {
  FPushFolders.insert(FolderId);
  StartFolderSync(FolderId, true);
}

void TSyncControl::PushState(int32_t AccountId, const TIdleThread* T, bool Up, const std::string& Why) {
  // A server without IDLE is no failure: the check timer serves that account.
  if (Up || T->Unsupported()) return;
  static const TAccountArray None;
  const TAccountArray& Accounts = FHost.RefreshAccounts ? FHost.RefreshAccounts() : None;
  for (const TAccount& A : Accounts)
    if (A.ID == AccountId) SyncStatus("⚠ " + Format(TR("%s: directe meldingen onderbroken: %s"), {A.Name, Why}), -1);
}

// Ends everything without waiting and can be called twice. FStopped blocks new runs and watchers,
// resetting FAlive mutes the watchers' events, and a null Ctl mutes those of the sync worker.
// While a run is under way the link is kept, because its Running pointer is how the worker's end
// still clears FRunning.
void TSyncControl::Stop() {
  FStopped = true;
  FCheckTimer->stop();
  FPendingFolder = FDelayFolder = 0;
  FPendingForced = FDelayForced = false;
  FAlive.reset();
  for (auto& [Id, W] : FWatchers) StopWatcher(W);
  FWatchers.clear();
  StopWatcher(FViewed);
  FViewedFolder = 0;
  if (!FLink) return;
  FLink->Ctl = nullptr;
  if (FLink->Terminate && *FLink->Terminate) (*FLink->Terminate)();
  if (!FRunning) FLink.reset();
}

// Stops, then serves queued steps until the run and all stopping watchers have ended. Returns
// false if LimitMs passed first; threads may then still be running.
bool TSyncControl::StopAndWait(int LimitMs) {
  Stop();
  const bool Ended = RunHandOversWhile(
      [this] {
        ReapWatchers();
        return FRunning || !FStopping.empty();
      },
      LimitMs);
  if (FLink) FLink->Running = nullptr;  // a worker that outlives this controller clears nothing
  FLink.reset();
  return Ended;
}

void TSyncControl::ActSync() { StartSync(Settings->SyncAllFolders ? smAll : smQuick, 0, std::string()); }

void TSyncControl::SyncMenuClick(int ATag) {
  switch (ATag) {
    case 1: StartSync(smQuick, 0, std::string()); break;
    case 2: StartSync(smAll, 0, std::string()); break;
    case 3: {
      const int32_t Cur = FHost.CurFolder ? FHost.CurFolder() : 0;
      // Forced, so the 2 minute limit doesn't hold back a user's own request. A unified view has
      // no positive id and is skipped.
      if (Cur > 0) StartFolderSync(Cur, true);
      break;
    }
    default: break;
  }
}

void TSyncControl::SetSyncButton(bool Busy) {
  if (!FBtnSync) return;
  // Set before the caption goes out, because the host's SyncCaption reads this button's enabled
  // state to set the toolbar command.
  FBtnSync->setEnabled(!Busy);
  const QString Caption = QStr(Busy ? TR("Bezig…") : TR("Ophalen"));
  if (FHost.SyncCaption) {
    FHost.SyncCaption(Caption);
    return;
  }
  FBtnSync->SetCaption(Caption);
  FBtnSync->FitWidth(0);
}

// Starts one run; a call during another run or after Stop does nothing. Folder runs leave the sync
// button alone, since they happen in the background while the user opens folders.
void TSyncControl::StartSync(TSyncMode Mode, int32_t AccountId, const std::string& Path) {
  if (FRunning || FStopped) return;
  static const TAccountArray None;
  const TAccountArray& Accounts = FHost.RefreshAccounts ? FHost.RefreshAccounts() : None;
  if (Accounts.empty()) {
    SyncStatus(TR("Nog geen accounts – voeg er een toe via 👤 Accounts."), -1);
    return;
  }
  if (Mode != smFolder) SetSyncButton(true);
  TSyncRequest R;
  R.Mode = Mode;
  R.AccountId = AccountId;
  R.Path = Path;
  R.Accounts = Accounts;
  R.MaxFirst = Settings->MaxFirstSync;
  R.SyncFlags = Settings->SyncFlags;
  R.TimeoutSec = Settings->TimeoutSec;
  TSyncEvents E;
  // The worker's events hold this link and not the controller, so they can arrive after Stop and
  // find Ctl null. Both link and events refer to the same Terminate slot, which the factory fills
  // later and Stop calls.
  auto L = std::make_shared<TLink>();
  L->Ctl = this;
  L->Running = &FRunning;
  L->Terminate = E.Terminate;
  E.OnStatus = [L](const std::string& Text, int32_t Progress) {
    if (L->Ctl) L->Ctl->SyncStatus(Text, Progress);
  };
  E.OnFolderDone = [L] {
    if (L->Ctl) L->Ctl->SyncFolderDone();
  };
  E.OnDone = [L](const ISyncResult& Res) {
    if (L->Ctl) return L->Ctl->SyncDone(Res);
    if (L->Running) *L->Running = false;  // stopped: its end is all that still counts
  };
  // Set before the factory is called, so an event that arrives before it returns finds the run
  // already registered. A failed start undoes both.
  FRunning = true;
  FLink = L;
  if (Factory(R, E)) return;
  FLink.reset();
  FRunning = false;
  if (Mode != smFolder) SetSyncButton(false);
  SyncStatus("⚠ " + TR("Ophalen kon niet starten: het systeem gaf geen nieuwe thread. Sluit andere programma's en probeer het opnieuw."), -1);
}

// Syncs one folder of an enabled IMAP account; other folders are passed over silently. Without
// Force a folder synced less than 2 minutes ago is skipped. During a run the request is parked in
// a single slot, where the latest folder wins, and SyncDone picks it up.
void TSyncControl::StartFolderSync(int32_t FolderId, bool Force) {
  TFolderInfo F;
  if (!MailDB->GetFolder(FolderId, F) || F.Path.rfind('#', 0) == 0) return;
  static const TAccountArray None;
  const TAccountArray& Accounts = FHost.RefreshAccounts ? FHost.RefreshAccounts() : None;
  const TAccount* Acc = nullptr;
  for (const TAccount& A : Accounts)
    if (A.ID == F.AccountID) Acc = &A;
  if (!Acc || Acc->InProto != ipIMAP || !Acc->Enabled) return;
  const int32_t AccountId = Acc->ID;
  if (!Force) {
    const auto It = FFolderSynced.find(FolderId);
    if (It != FFolderSynced.end() && Now() - It->second < FolderThrottleDays) return;
  }
  if (FRunning) {
    // A run asked for outright (a push change, the user) still goes when the run ends, however
    // recently the folder ran.
    FPendingForced = Force || (FPendingFolder == FolderId && FPendingForced);
    // Example: a push for folder 7 is parked as forced, then the user opens folder 7. The request
    // stays forced, so the time limit can't drop it. If folder 9 is opened instead, it takes the
    // slot and brings its own Force.
    FPendingFolder = FolderId;
    return;
  }
  FFolderSynced[FolderId] = Now();
  // Taking the mark out here ties it to this run. A push that arrives while the run goes on marks
  // the folder anew for the next one.
  FRunIsPush = FPushFolders.erase(FolderId) > 0;
  StartSync(smFolder, AccountId, F.Path);
}

// Copies and clears the delayed request before starting it. Stop sets the folder to 0, so a timer
// that fires after that does nothing.
void TSyncControl::AsyncFolderSync() {
  const int32_t Id = FDelayFolder;
  const bool Forced = FDelayForced;
  FDelayFolder = 0;
  FDelayForced = false;
  if (Id > 0) StartFolderSync(Id, Forced);
}

void TSyncControl::SyncStatus(const std::string& Text, int Progress) {
  if (FHost.SetStatus) FHost.SetStatus(Text, Progress);
}

// Compares the number of stored folders with the number shown in the tree, to avoid rebuilding the
// tree when nothing was added or removed. Without a FolderNodeCount callback the tree counts as 0,
// so any stored folder reads as a change.
bool TSyncControl::FolderCountChanged() const {
  const int64_t InStore = MailDB->Scalar("SELECT COUNT(*) FROM folders", {}, 0);
  return InStore != (FHost.FolderNodeCount ? FHost.FolderNodeCount() : 0);
}

void TSyncControl::SyncFolderDone() {
  if (FolderCountChanged()) {
    if (FHost.RefreshTree) FHost.RefreshTree();
  } else if (FHost.UpdateCounts) {
    FHost.UpdateCounts();
  }
  if (FHost.RefreshList) FHost.RefreshList(true);
}

// Closes a run on the window's thread. FRunning and the link are cleared first so a next run can
// start. A folder run then only refreshes the view and reports; a full run also sets the next
// check, updates the push watchers and shows when mail was last checked.
void TSyncControl::SyncDone(const ISyncResult& R) {
  FRunning = false;
  FLink.reset();
  SetSyncButton(false);
  if (FPendingFolder > 0) {
    FDelayFolder = FPendingFolder;
    FDelayForced = FPendingForced;
    FPendingFolder = 0;
    FPendingForced = false;
    // The parked folder starts from the event loop, after this method has returned. Started right
    // here, it would overwrite FRunIsPush before the lines below have used it.
    QTimer::singleShot(0, this, &TSyncControl::AsyncFolderSync);
  }

  const std::string FirstError = R.Errors().empty() ? std::string() : R.Errors().front();
  std::string Status;
  if (R.Mode() == smFolder) {
    if (FHost.UpdateCounts) FHost.UpdateCounts();
    if (FHost.RefreshList) FHost.RefreshList(true);
    if (FRunIsPush) AnnounceNewMail(R);
    FRunIsPush = false;
    Status = FirstError.empty() ? TR("✓ Map bijgewerkt") : "⚠ " + FirstError;
    SyncStatus(Status, -1);
    return;
  }

  if (FolderCountChanged() && FHost.RefreshTree) FHost.RefreshTree();
  if (FHost.UpdateCounts) FHost.UpdateCounts();
  if (FHost.RefreshList) FHost.RefreshList(true);

  const TDateTime At = Now();
  std::string Right = TR("Laatst gecontroleerd: ") + TimeHHNN(At);
  if (Settings->CheckIntervalMin > 0) {
    // Starting a running timer restarts its period, so the next check counts from this run's end.
    // With 15 minutes that is 900000 ms, and a run that ends at 10:00 shows 10:15 as the next.
    FCheckTimer->start(Settings->CheckIntervalMin * 60000);
    Right += TR("   ·   volgende: ") + TimeHHNN(At + Settings->CheckIntervalMin / (24.0 * 60));
  }
  if (FStatusRight) {
    FStatusRight->setText(QStr(Right));
    FStatusRight->adjustSize();
  }

  AnnounceNewMail(R);
  // Done after each full run because the first one may have only just created the folders that a
  // watcher's changes refer to.
  ApplyPush();

  if (!FirstError.empty())
    Status = "⚠ " + FirstError;
  else if (R.NewCount() < 1)
    Status = TR("✓ Geen nieuwe berichten");
  else
    Status = Format(TR("✓ %d nieuw(e) bericht(en) ontvangen"), {R.NewCount()});
  SyncStatus(Status, -1);
}

// The accounts with new mail are unfolded in the tree even when notices are turned off; the
// balloon needs both new mail and the setting.
void TSyncControl::AnnounceNewMail(const ISyncResult& R) {
  ShowNewMailAccounts(R.NewPerAccount());
  if (R.NewCount() > 0 && Settings->NotifyNewMail && ShowBalloon)
    ShowBalloon(QStr(Format(TR("%d nieuw(e) bericht(en)"), {R.NewCount()})),
                QStr(NewMailText(R.NewPerAccount()) + R.NewSummary()));
}

void TSyncControl::ShowNewMailAccounts(const std::vector<std::string>& List) {
  if (!FHost.ExpandAccount) return;
  for (const std::string& Entry : List) {
    int32_t Id = 0;
    std::string Count;
    SplitEntry(Entry, Id, Count);
    FHost.ExpandAccount(Id);
  }
}

// One line per account, and only when at least two have new mail: "5=3" and "8=1" become the name
// of account 5 with 3 and that of account 8 with 1. For a single account it is empty and the
// notice holds just the summary. Ids without an account are left out.
std::string TSyncControl::NewMailText(const std::vector<std::string>& List) const {
  if (List.size() < 2) return std::string();
  static const TAccountArray None;
  const TAccountArray& Accounts = FHost.RefreshAccounts ? FHost.RefreshAccounts() : None;
  std::string R;
  for (const std::string& Entry : List) {
    int32_t Id = 0;
    std::string Count;
    SplitEntry(Entry, Id, Count);
    for (const TAccount& A : Accounts)
      if (A.ID == Id) R += A.Name + ": " + Count + "\n";
  }
  return R;
}

void TSyncControl::DefaultBalloon(const QString& Title, const QString& Text) {
  if (FTray && QSystemTrayIcon::isSystemTrayAvailable()) {
    // Qt shows a message only from a visible tray icon. Without a tray the notice goes through the
    // desktop's own notification service.
    FTray->setVisible(true);
    FTray->showMessage(Title, Text, QSystemTrayIcon::Information);
    return;
  }
  SendDesktopNotification(TR("Tovan Mail"), Title.toStdString(), Text.toStdString());
}

// An interval of 0 or less turns the periodic check off. Any other value restarts the period from
// now, also when the timer was already running.
void TSyncControl::ApplyCheckInterval() {
  if (Settings->CheckIntervalMin <= 0) {
    FCheckTimer->stop();
    return;
  }
  FCheckTimer->start(Settings->CheckIntervalMin * 60000);
}

void TSyncControl::StoreChanged() {
  if (FHost.UpdateCounts) FHost.UpdateCounts();
  if (FolderCountChanged() && FHost.RefreshTree) FHost.RefreshTree();
  if (FHost.RefreshList) FHost.RefreshList(true);
}


// ---- The main window's side -------------------------------------------------------------------

void TMainForm::BuildSyncControl() {
  TSyncHost H;
  // Reloads the accounts at each call and returns the form's own list, so a reference or pointer
  // into it should not be kept across another call.
  H.RefreshAccounts = [this]() -> const TAccountArray& {
    RefreshAccounts();
    return FAccounts;
  };
  H.FolderNodeCount = [this] { return FolderNodeCount(); };
  H.RefreshTree = [this] {
    RefreshTree();
    SelectStartFolder();  // the first sync of a new account brings its inbox
  };
  H.UpdateCounts = [this] { UpdateCounts(); };
  H.RefreshList = [this](bool Keep) { RefreshList(Keep); };
  H.SetStatus = [this](const std::string& Text, int Progress) { FListCtl->SetStatus(Text, Progress); };
  H.ExpandAccount = [this](int32_t Id) { ExpandAccount(Id); };
  H.CurFolder = [this] { return FCurFolder; };
  // The sync command shows "busy" and waits while a run goes on; the toolbar refits its captions.
  H.SyncCaption = [this](const QString& Caption) {
    QAction* Sync = Command(mcSync);
    Sync->setEnabled(FBtnSync->isEnabled());
    Sync->setIconText(Caption);
  };
  // The form is the controller's parent and the callbacks capture the form, so neither should be
  // used apart from the other. The button, label and tray icon are lent to it.
  FSyncCtl = new TSyncControl(H, this);
  FSyncCtl->FBtnSync = FBtnSync;
  FSyncCtl->FStatusRight = FStatusRight;
  FSyncCtl->FTray = FTray;
  FCheckTimer = FSyncCtl->FCheckTimer;
  FCheckTimer->setObjectName("FCheckTimer");
}

void TMainForm::TrayClick() { BringMainForward(); }

void TMainForm::ActSync() { FSyncCtl->ActSync(); }

void TMainForm::SyncMenuClick(QObject* Sender) { FSyncCtl->SyncMenuClick(ItemId(Sender)); }

void TMainForm::StartFolderSync(int32_t FolderId, bool Manual) { FSyncCtl->StartFolderSync(FolderId, Manual); }

void TMainForm::ExpandAccount(int32_t AccountId) {
  const TNodeArray& N = FTree->Model()->Nodes();
  for (size_t I = 0; I < N.size(); ++I)
    if (N[I].Kind == nkAccount && N[I].AccountId == AccountId) {
      const QModelIndex Idx = FTree->Model()->IndexOfNode(int(I));
      if (!FTree->isExpanded(Idx)) {
        // The flag is up only during this call, marking the expansion as the program's own and not
        // a click by the user. A node that is already open is left untouched.
        FTreeUpdating = true;
        FTree->setExpanded(Idx, true);
        FTreeUpdating = false;
      }
    }
}

void TMainForm::StoreChanged() { FSyncCtl->StoreChanged(); }
