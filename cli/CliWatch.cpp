// cli/CliWatch.cpp — watch: push for every IMAP account until interrupted. Each account's Inbox is
// watched with IDLE; a change runs that folder's synchronisation, and every message it stored is
// printed as one line: account, folder, UID and subject, separated by tabs.
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <set>
#include <utility>

#include "cli/Cli.h"
#include "cli/CliStore.h"
#include "uMailNet.h"

namespace {

// Watches the Inbox of the enabled IMAP accounts and turns change notices into folder
// synchronisations, run one after another. Watchers and the interval check merely ask for a
// folder; the main loop pumps CheckSynchronize for the callbacks, then polls the queue to retire a
// finished run and start the next. Stored messages are found by id, above the highest one already
// printed. A signal just sets this flag, and the loop leaves for an orderly shutdown when it sees
// it.
volatile std::sig_atomic_t StopAsked = 0;
void AskStop(int) { StopAsked = 1; }

int Usage(const std::string& Error) {
  std::fprintf(stderr, "tovanmail-cli watch: %s\n", Error.c_str());
  return CliUsage();
}

// Folder runs one at a time, each folder queued at most once.
class TFolderRuns {
public:
  TFolderRuns(TCliStore& Store, const TAccountArray& Accounts) : FStore(Store), FAccounts(Accounts) {
    // Messages already in the store count as printed; an empty table gives 0, so its first message
    // is shown.
    FPrinted = FStore.DB().Scalar("SELECT COALESCE(MAX(id), 0) FROM messages", {}, 0);
  }
  ~TFolderRuns() { Stop(); }

  void Want(int32_t AccountId, const std::string& Path) {
    if (FClosed) return;
    // A folder leaves FQueued when its run starts, so a change during that run queues one more
    // run, and further changes before that one starts add nothing.
    if (FQueued.insert({AccountId, Path}).second) FQueue.emplace_back(AccountId, Path);
    StartNext();
  }
  // Ends the run under way; nothing starts after.
  void Stop() {
    // Closed first, so that a change notice arriving during the shutdown cannot start another run.
    FClosed = true;
    if (!FRun) return;
    FRun->Terminate();
    FRun->WaitFor();
    FRun.reset();
  }

private:
  void StartNext() {
    if (FRun || FQueue.empty()) return;
    // The pair is copied, not referenced, because pop_front destroys the queue's element.
    auto [Id, Path] = FQueue.front();
    FQueue.pop_front();
    FQueued.erase({Id, Path});
    const TAppSettings& S = FStore.Loaded();
    FRun = std::make_unique<TSyncThread>(FAccounts, S.MaxFirstSync, S.SyncFlags, S.TimeoutSec);
    FRun->FreeOnTerminate = false;
    FRun->SetMode(smFolder, Id, Path);
    FRun->OnFolderDone = [this](void*) { PrintStored(); };
    FRun->OnDone = [this](void*) {
      PrintStored();
      for (const auto& E : FRun->Errors()) std::fprintf(stderr, "%s\n", EscapeControls(E).c_str());
      // Just a flag: this callback belongs to FRun, so freeing the thread here would destroy the
      // function being executed. Poll does it later from the main loop.
      FFinished = true;
    };
    FFinished = false;
    if (!FRun->Start()) {
      std::fprintf(stderr, "tovanmail-cli watch: the worker thread could not be started\n");
      FRun.reset();
    }
  }

public:
  // After the worker's done event: frees it and starts the next queued folder.
  void Poll() {
    if (FRun && FFinished) {
      FRun->WaitFor();
      FRun.reset();
      StartNext();
    }
  }

private:
  void PrintStored() {
    for (auto Q = FStore.DB().Open("SELECT m.id, a.name, f.path, m.uid, m.subject FROM messages m "
                                   "JOIN folders f ON f.id=m.folder_id JOIN accounts a ON a.id=m.account_id "
                                   "WHERE m.id>:p0 ORDER BY m.id",
                                   {FPrinted});
         !Q->Eof(); Q->Next()) {
      // Rows come in id order, so the mark ends at the highest: from 40, rows 41 and 43 leave it
      // at 43, and the next call starts above that. This lets both the folder and the done event
      // call here without printing a message twice.
      FPrinted = Q->AsInt(0);
      std::printf("%s\t%s\t%s\t%s\n", EscapeControls(Q->AsText(1)).c_str(), EscapeControls(Q->AsText(2)).c_str(),
                  EscapeControls(Q->AsText(3)).c_str(), EscapeControls(Q->AsText(4)).c_str());
    }
    // Output to a pipe is buffered in blocks, so without this a reading script would see new mail
    // late.
    std::fflush(stdout);
  }

  TCliStore& FStore;
  TAccountArray FAccounts;
  std::unique_ptr<TSyncThread> FRun;
  bool FFinished = false, FClosed = false;
  std::deque<std::pair<int32_t, std::string>> FQueue;
  std::set<std::pair<int32_t, std::string>> FQueued;
  int64_t FPrinted = 0;  // the highest message id printed
};

int Watch(const TCliArgs& Args) {
  TCliOptions O;
  std::string Error;
  if (!ParseCliOptions(Args, {}, {}, O, Error)) return Usage(Error);
  if (O.Positional.size() != 1) return Usage("give one database file");
  TCliStore Store(O.Positional[0]);
  TAccountArray Imap;
  for (const TAccount& A : Store.DB().LoadAccounts(false))
    if (A.Enabled && A.InProto == ipIMAP && !A.InHost.empty()) Imap.push_back(A);
  if (Imap.empty()) {
    std::fprintf(stderr, "tovanmail-cli watch: no IMAP account to watch\n");
    return 1;
  }
  struct sigaction Act{};
  Act.sa_handler = AskStop;
  sigemptyset(&Act.sa_mask);
  sigaction(SIGINT, &Act, nullptr);
  sigaction(SIGTERM, &Act, nullptr);

  // Declared before the watchers, so it is destroyed after them; their change callbacks hold a
  // reference to it.
  TFolderRuns Runs(Store, Imap);
  std::vector<std::unique_ptr<TIdleThread>> Watchers;
  for (const TAccount& A : Imap) {
    Runs.Want(A.ID, "INBOX");  // what arrived before the watch began
    auto W = std::make_unique<TIdleThread>(A, "INBOX", Store.Loaded().TimeoutSec);
    W->FreeOnTerminate = false;
    W->OnChange = [&Runs](int32_t Id, const std::string& Path) { Runs.Want(Id, Path); };
    W->OnState = [Name = A.Name](bool Up, const std::string& Why) {
      if (Up) std::fprintf(stderr, "%s: push active\n", EscapeControls(Name).c_str());
      else std::fprintf(stderr, "%s: push interrupted: %s\n", EscapeControls(Name).c_str(), EscapeControls(Why).c_str());
    };
    if (W->Start()) Watchers.push_back(std::move(W));
  }
  // Accounts whose server has no IDLE are checked at the settings' interval instead.
  const auto Interval = std::chrono::minutes(Store.Loaded().CheckIntervalMin);
  auto LastCheck = std::chrono::steady_clock::now();
  while (!StopAsked) {
    CheckSynchronize(100);
    Runs.Poll();
    // An interval of zero or less turns this check off. The steady clock keeps it independent of
    // changes to the system time.
    if (Interval.count() > 0 && std::chrono::steady_clock::now() - LastCheck >= Interval) {
      LastCheck = std::chrono::steady_clock::now();
      for (const auto& W : Watchers)
        if (W->Unsupported()) Runs.Want(W->AccountId(), W->Path());
    }
  }
  // All watchers are told to end before any is waited for, so they wind down side by side rather
  // than one after another.
  for (auto& W : Watchers) W->Terminate();
  Runs.Stop();
  for (auto& W : Watchers) W->WaitFor();
  std::fprintf(stderr, "tovanmail-cli watch: stopped\n");
  return 0;
}

TCliRegistration Register({"watch", "watch DB   (push for every IMAP account until SIGINT or SIGTERM)", Watch});

}  // namespace
