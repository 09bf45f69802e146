// cli/CliSync.cpp — sync: one synchronisation run without a window, with the stored settings.
#include <chrono>
#include <cstdint>
#include <cstdio>

#include "cli/Cli.h"
#include "cli/CliStore.h"
#include "uMailNet.h"

namespace {

// Runs one synchronisation on a worker thread and turns its outcome into a report and an exit
// code. The options are checked before the store is opened, so a bad command line leaves the
// database alone. The calling thread then pumps CheckSynchronize until the done callback sets its
// flag, and reads the results once the worker has ended.
int Usage(const std::string& Error) {
  std::fprintf(stderr, "tovanmail-cli sync: %s\n", Error.c_str());
  return CliUsage();
}

// Progress goes to standard error as it comes; the outcome to standard output at the end.
int Sync(const TCliArgs& Args) {
  TCliOptions O;
  std::string Error;
  if (!ParseCliOptions(Args, {"--mode", "--account", "--path", "--commit-ms"}, {}, O, Error)) return Usage(Error);
  if (O.Positional.size() != 1) return Usage("give one database file");
  const std::string ModeName = O.Get("--mode", "all");
  TSyncMode Mode = smAll;
  if (ModeName == "quick") Mode = smQuick;
  else if (ModeName == "folder") Mode = smFolder;
  else if (ModeName != "all") return Usage("--mode is quick, all or folder");
  // Zero stands for no account given, which is why the parser accepts ids from 1 up.
  int32_t AccountId = 0;
  if (O.Has("--account") && !ParseCliInt(O.Get("--account"), 1, INT32_MAX, AccountId))
    return Usage("--account is an account id");
  if (Mode == smFolder && (!AccountId || !O.Has("--path"))) return Usage("--mode folder needs --account and --path");
  // -1 means the option was absent; 0 is a valid window and is passed on.
  int32_t CommitMs = -1;
  if (O.Has("--commit-ms") && !ParseCliInt(O.Get("--commit-ms"), 0, 3600000, CommitMs))
    return Usage("--commit-ms is a number of milliseconds");

  TCliStore Store(O.Positional[0]);
  const TAppSettings& Loaded = Store.Loaded();
  TAccountArray Accounts = Store.DB().LoadAccounts(false);
  // Folder mode keeps the whole list, since SetMode names the account there; the other modes are
  // narrowed by shortening the list itself.
  if (AccountId && Mode != smFolder) {
    TAccountArray Only;
    for (const auto& A : Accounts)
      if (A.ID == AccountId) Only.push_back(A);
    Accounts = Only;
  }
  TSyncThread T(Accounts, Loaded.MaxFirstSync, Loaded.SyncFlags, Loaded.TimeoutSec);
  // The thread object lives on this stack frame, so it must not free itself when it ends.
  T.FreeOnTerminate = false;
  T.SetMode(Mode, AccountId, O.Get("--path"));
  if (CommitMs >= 0) T.SetCommitWindowTime(std::chrono::milliseconds(CommitMs));
  std::string Final;
  bool Done = false;
  T.OnStatus = [&](const std::string& Text, int32_t Progress) {
    // Kept unescaped; the last text to arrive becomes the Status line, which escapes it when
    // printing.
    Final = Text;
    const std::string Shown = EscapeControls(Text);  // names from a server never reach the terminal raw
    if (Progress >= 0) std::fprintf(stderr, "%s [%d%%]\n", Shown.c_str(), Progress);
    else std::fprintf(stderr, "%s\n", Shown.c_str());
  };
  T.OnDone = [&](void*) { Done = true; };
  if (!T.Start()) {
    std::fprintf(stderr, "tovanmail-cli sync: the worker thread could not be started\n");
    return 1;
  }
  while (!Done) CheckSynchronize(100);
  T.WaitFor();
  std::printf("Status: %s\n", EscapeControls(Final).c_str());
  std::printf("Errors: %zu\n", T.Errors().size());
  for (const auto& E : T.Errors()) std::printf("Error: %s\n", EscapeControls(E).c_str());
  std::printf("NewCount: %d\n", T.NewCount());
  std::string PerAccount;
  for (const auto& E : T.NewPerAccount()) PerAccount += (PerAccount.empty() ? "" : " ") + E;
  std::printf("NewPerAccount: %s\n", PerAccount.c_str());
  // A single error makes the exit code 1, even when other accounts brought in new mail.
  return T.Errors().empty() ? 0 : 1;
}

TCliRegistration Register({"sync", "sync DB [--mode quick|all|folder] [--account ID] [--path PATH] [--commit-ms MS]", Sync});

}  // namespace
