// cli/CliMessages.cpp — import: files, Maildirs and mboxes into a folder; search: the message list
// of the store, as the main window asks for it.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "cli/Cli.h"
#include "platform/sys/Folders.h"
#include "uDB.h"
#include "uMime.h"
#include "uTypes.h"

namespace fs = std::filesystem;

namespace {

template <typename T>
bool ParseChoice(const std::string& S, const std::vector<std::pair<const char*, T>>& Choices, T& Out) {
  for (const auto& [Name, Value] : Choices)
    if (S == Name) {
      Out = Value;
      return true;
    }
  return false;
}

// The search text from the word arguments; an argument holding a blank is searched as one phrase.
std::string SearchText(const std::vector<std::string>& Words) {
  std::string S;
  for (const auto& W : Words) {
    if (!S.empty()) S += ' ';
    S += W.find(' ') != std::string::npos && W.find('"') == std::string::npos ? "\"" + W + "\"" : W;
  }
  return S;
}

int Search(const TCliArgs& Args) {
  TCliOptions O;
  std::string Error;
  if (!ParseCliOptions(Args, {"--folder-id", "--account", "--scope", "--filter"}, {"--deep"}, O, Error)) {
    std::fprintf(stderr, "tovanmail-cli search: %s\n", Error.c_str());
    return CliUsage();
  }
  int32_t FolderID = 0, AccountID = 0;
  TSearchScope Scope = ssFolder;
  TListFilter Filter = lfAll;
  if (O.Positional.empty() || !ParseCliInt(O.Get("--folder-id", "0"), INT32_MIN, INT32_MAX, FolderID) ||
      !ParseCliInt(O.Get("--account", "0"), INT32_MIN, INT32_MAX, AccountID) ||
      !ParseChoice<TSearchScope>(O.Get("--scope", "folder"),
                                 {{"folder", ssFolder}, {"account", ssAccount}, {"all", ssAll}}, Scope) ||
      !ParseChoice<TListFilter>(O.Get("--filter", "all"),
                                {{"all", lfAll}, {"unread", lfUnread}, {"flagged", lfFlagged}, {"attach", lfAttach}},
                                Filter))
    return CliUsage();

  TMailDB DB(O.Positional[0]);
  const std::vector<std::string> Words(O.Positional.begin() + 1, O.Positional.end());
  const auto Start = std::chrono::steady_clock::now();
  const TMsgSummaryArray L = DB.GetMessageList(FolderID, SearchText(Words), Filter, Scope, AccountID, O.Has("--deep"));
  const double Ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
  for (const auto& S : L) {
    std::string Subject = S.Subject;
    for (char& C : Subject)
      if (C == '\t' || C == '\r' || C == '\n') C = ' ';  // one row, one line
    std::printf("%d\t%s\n", S.ID, Subject.c_str());
  }
  std::fflush(stdout);
  std::fprintf(stderr, "%zu rows in %.3f ms\n", L.size(), Ms);
  return 0;
}

struct TImportItem {
  std::string Raw;
  std::string MaildirFlags;  // the letters after ":2," of a Maildir file name
  TDateTime FileTime = 0;    // when the file it came from was last written: the date of a message without one
};

// The file's modification time as local time; 0 when it cannot be read.
TDateTime FileModified(const fs::path& F) {
  struct stat St {};
  return stat(F.c_str(), &St) == 0 ? UnixToDateTime(int64_t(St.st_mtim.tv_sec)) : 0;
}

// Maildir: the files of cur/ and new/; another folder: each of its files; a file: an mbox or one message.
bool CollectMessages(const fs::path& Source, const std::function<void(TImportItem)>& Take, std::string& Error) {
  std::error_code Ec;
  if (fs::is_directory(Source, Ec)) {
    const bool Maildir = fs::is_directory(Source / "cur", Ec) || fs::is_directory(Source / "new", Ec);
    std::vector<fs::path> Files;
    for (const fs::path& D : Maildir ? std::vector<fs::path>{Source / "cur", Source / "new"} : std::vector{Source}) {
      if (!fs::is_directory(D, Ec)) continue;
      for (const auto& E : fs::directory_iterator(D, Ec))
        if (E.is_regular_file(Ec)) Files.push_back(E.path());
    }
    std::sort(Files.begin(), Files.end());
    for (const auto& F : Files) {
      const std::string Name = F.filename().string();
      const size_t Info = Name.rfind(":2,");
      TImportItem Item{{}, Maildir && Info != std::string::npos ? Name.substr(Info + 3) : "", FileModified(F)};
      if (!ReadRegularFile(F.string(), Item.Raw)) {
        Error = "cannot read " + F.string();
        return false;
      }
      Take(std::move(Item));
    }
    return true;
  }
  if (!fs::is_regular_file(Source, Ec)) {
    Error = Source.string() + ": no such file or folder";
    return false;
  }
  std::ifstream In(Source, std::ios::binary);
  char Head[5] = {};
  In.read(Head, 5);
  if (In.gcount() == 5 && std::memcmp(Head, "From ", 5) == 0) {
    In.seekg(0);
    const TDateTime Written = FileModified(Source);
    ReadMbox(In, [&](std::string Raw) { Take({std::move(Raw), "", Written}); });  // one message at a time
    if (!In.bad()) return true;
  } else {
    TImportItem Item;
    Item.FileTime = FileModified(Source);
    if (ReadRegularFile(Source.string(), Item.Raw)) {
      Take(std::move(Item));
      return true;
    }
  }
  Error = "cannot read " + Source.string();
  return false;
}

constexpr int ImportWindow = 1000;  // messages stored in one commit

int Import(const TCliArgs& Args) {
  TCliOptions O;
  std::string Error;
  int32_t AccountID = 0;
  const bool Outlook = ParseCliOptions(Args, {"--account", "--folder"}, {"--all-folders"}, O, Error) &&
                       O.Positional.size() >= 2 &&
                       std::all_of(O.Positional.begin() + 1, O.Positional.end(), IsOutlookDataFile);
  if (!Error.empty() || O.Positional.size() < 2 || !ParseCliInt(O.Get("--account"), 1, INT32_MAX, AccountID) ||
      (O.Get("--folder").empty() && !Outlook)) {
    if (!Error.empty()) std::fprintf(stderr, "tovanmail-cli import: %s\n", Error.c_str());
    return CliUsage();
  }
  TMailDB DB(O.Positional[0]);
  if (DB.Scalar("SELECT COUNT(*) FROM accounts WHERE id=:p0", {AccountID}, 0) == 0) {
    std::fprintf(stderr, "tovanmail-cli import: no account %d in %s\n", AccountID, O.Positional[0].c_str());
    return 1;
  }
  if (Outlook)
    return ImportOutlookFiles(DB, AccountID, {O.Positional.begin() + 1, O.Positional.end()}, O.Has("--all-folders"));
  const std::string Path = NormalFolderPath(O.Get("--folder"));
  int32_t FolderID = (int32_t)DB.Scalar("SELECT id FROM folders WHERE account_id=:p0 AND path=:p1 ORDER BY id LIMIT 1",
                                        {AccountID, Path}, 0);
  if (FolderID == 0) {
    const size_t Slash = Path.find_last_of('/');
    FolderID = DB.EnsureFolder(AccountID, Path, Slash == std::string::npos ? Path : Path.substr(Slash + 1),
                               Path == "INBOX" ? fkInbox : fkNormal, "/");
  }
  int Count = 0, Skipped = 0;
  const auto Start = std::chrono::steady_clock::now();
  // A message the folder holds already (same Message-ID, or the same bytes where it has none) is
  // skipped, so an import run again or resumed after an interruption adds nothing twice.
  std::unordered_set<std::string> Ids;
  std::unordered_multimap<int64_t, int32_t> NoIdBySize;
  DB.FolderIdentities(FolderID, Ids, NoIdBySize);
  auto AlreadyThere = [&](const TMsgFull& M, const std::string& Raw) {
    if (!M.MessageID.empty()) return Ids.count(M.MessageID) > 0;
    auto [From, To] = NoIdBySize.equal_range(static_cast<int64_t>(Raw.size()));
    for (auto It = From; It != To; ++It)
      if (DB.GetRaw(It->second) == Raw) return true;
    return false;
  };
  // A thousand messages to a commit: every commit waits until its raw bytes are on disk, and their
  // index rows go in together. An interrupted import is resumed by running it again.
  DB.FIndexRowsPerStatement = ImportWindow;
  std::unique_ptr<TWriteScope> Window;
  int InWindow = 0;
  auto CloseWindow = [&] {
    if (Window) Window->Release();
    Window.reset();
    InWindow = 0;
  };
  auto Store = [&](TImportItem Item) {
    TMsgFull M;
    ParseRawMail(Item.Raw, M, Item.FileTime, TMailDB::AttachmentUse);
    if (AlreadyThere(M, Item.Raw)) {
      ++Skipped;
      return;
    }
    M.Summary.AccountID = AccountID;
    M.Summary.FolderID = FolderID;
    M.Summary.UID = NewLocalUid(++Count);
    M.Summary.IsRead = Item.MaildirFlags.find('S') != std::string::npos;
    M.Summary.IsFlagged = Item.MaildirFlags.find('F') != std::string::npos;
    M.Summary.IsAnswered = Item.MaildirFlags.find('R') != std::string::npos;
    if (!Window) Window = std::make_unique<TWriteScope>(DB);
    const int32_t Id = DB.InsertMessage(M, Item.Raw);
    if (M.MessageID.empty()) NoIdBySize.emplace(static_cast<int64_t>(Item.Raw.size()), Id);
    else Ids.insert(M.MessageID);
    if (++InWindow == ImportWindow) CloseWindow();
  };
  for (size_t I = 1; I < O.Positional.size(); ++I)
    if (!CollectMessages(O.Positional[I], Store, Error)) {
      CloseWindow();
      std::fprintf(stderr, "tovanmail-cli import: %s (%d messages stored before, %d already there)\n", Error.c_str(),
                   Count, Skipped);
      return 1;
    }
  CloseWindow();
  const double Ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
  std::printf("%d\n", Count);
  std::fprintf(stderr, "%d messages into folder %d in %.3f ms; %d already there, skipped\n", Count, FolderID, Ms,
               Skipped);
  return 0;
}

TCliRegistration RegisterImport(
    {"import", "import DB --account ID --folder PATH FILE-OR-MAILDIR-OR-MBOX... | [--all-folders] FILE.pst-OR-.ost...",
     Import});
TCliRegistration RegisterSearch(
    {"search",
     "search DB [--folder-id ID] [--account ID] [--scope folder|account|all] [--filter all|unread|flagged|attach] "
     "[--deep] WORDS...",
     Search});

}  // namespace
