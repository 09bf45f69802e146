// uDB_DataDir.cpp — where the database file lives, and moving it to another folder.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/sys/Folders.h"
#include "platform/sys/IniFile.h"
#include "uDB.h"
#include "uDB_PackFiles.h"
#include "uDB_Text.h"

bool DataRestartRequested = false;

namespace {

const char* const DBName = "tovanmail.db";
const char* const Section = "data";
const char* const Companions[] = {"-journal", "-wal", "-shm"};
constexpr size_t ChunkSize = 4194304;

// Anything at Path, also what is not a regular file (a companion must never be overlooked).
bool PathExists(const std::string& Path) {
  struct stat St {};
  return lstat(Path.c_str(), &St) == 0;
}

// The same file by name (made absolute and resolved, compared exactly) or by identity, so a
// link to the current folder is never taken for a second one whose file may be deleted.
bool SameFile(const std::string& A, const std::string& B) {
  std::error_code Ec;
  const auto CA = std::filesystem::weakly_canonical(std::filesystem::absolute(A, Ec), Ec);
  const auto CB = std::filesystem::weakly_canonical(std::filesystem::absolute(B, Ec), Ec);
  if (CA == CB) return true;
  struct stat SA {}, SB {};
  return stat(A.c_str(), &SA) == 0 && stat(B.c_str(), &SB) == 0 && SA.st_dev == SB.st_dev && SA.st_ino == SB.st_ino;
}

// Writes what the "-wal" holds into the database, so the main file is complete on its own.
// A failure leaves the "-wal" in place, and it moves with the rest.
void Checkpoint(const std::string& DBFile) {
  sqlite3* Db = nullptr;
  if (sqlite3_open_v2(DBFile.c_str(), &Db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
    sqlite3_wal_checkpoint_v2(Db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  sqlite3_close_v2(Db);
}

struct TMovedFile {
  std::string From, To;
  bool Renamed;
};

// What a move has done so far, undone in reverse order on failure.
struct TMoveLog {
  std::vector<TMovedFile> Done;
  std::vector<std::string> MadeDirs;
  void Undo() {
    for (auto It = Done.rbegin(); It != Done.rend(); ++It)
      if (It->Renamed)
        std::rename(It->To.c_str(), It->From.c_str());
      else
        ::unlink(It->To.c_str());
    for (auto It = MadeDirs.rbegin(); It != MadeDirs.rend(); ++It) ::rmdir(It->c_str());
  }
};

// One file renamed, or else copied (with progress when given). False when neither worked.
bool MoveOrCopy(const std::string& From, const std::string& To, TMoveLog& Log,
                const std::function<void(const std::string&)>& Progress) {
  if (std::rename(From.c_str(), To.c_str()) == 0) {
    Log.Done.push_back({From, To, true});
    return true;
  }
  if (!CopyWithProgress(From, To, Progress)) {
    ::unlink(To.c_str());
    return false;
  }
  Log.Done.push_back({From, To, false});
  return true;
}

// The pack folder: renamed whole where the file system allows, else copied file by file into a
// new folder; in both cases every file is on disk before the originals go.
bool MovePacks(const std::string& From, const std::string& To, TMoveLog& Log,
               const std::function<void(const std::string&)>& Progress) {
  if (std::rename(From.c_str(), To.c_str()) == 0) {
    Log.Done.push_back({From, To, true});
    return true;
  }
  if (::mkdir(To.c_str(), 0700) != 0) return false;
  Log.MadeDirs.push_back(To);
  std::error_code Ec;
  for (const auto& E : std::filesystem::directory_iterator(From, Ec)) {
    const std::string Name = E.path().filename().string();
    if (!MoveOrCopy(From + "/" + Name, To + "/" + Name, Log, Progress)) return false;
  }
  return !Ec && SyncFolder(To);
}

// Moves the database, its companions and its pack folder: renamed where the file system allows,
// else copied. Originals of copies are deleted only once everything has arrived and is on disk; a
// failure puts back what was done, so the old folder stays complete.
bool MoveDatabase(const std::string& OldDB, const std::string& NewDB, TDataDirDialogs& UI, std::string& Error) {
  Checkpoint(OldDB);
  ::unlink(NewDB.c_str());
  for (const char* S : Companions) ::unlink((NewDB + S).c_str());
  std::error_code Ec;
  std::filesystem::remove_all(TMailDB::PackDir(NewDB), Ec);  // a stale store's bytes, like its stale log
  TMoveLog Log;
  std::vector<std::string> Suffixes{""};
  for (const char* S : Companions)
    if (PathExists(OldDB + S)) Suffixes.push_back(S);
  const std::function<void(const std::string&)> Progress = [&](const std::string& T) { UI.SetProgressText(T); };
  bool Ok = true;
  for (const auto& S : Suffixes)
    if (Ok) Ok = MoveOrCopy(OldDB + S, NewDB + S, Log, S.empty() ? Progress : nullptr);
  if (Ok && PathExists(TMailDB::PackDir(OldDB)))
    Ok = MovePacks(TMailDB::PackDir(OldDB), TMailDB::PackDir(NewDB), Log, Progress);
  if (!Ok) {
    Log.Undo();
    Error = "Het kopiëren is mislukt (te weinig vrije ruimte?).";
    return false;
  }
  const std::string NewDir = std::filesystem::path(NewDB).parent_path().string();
  SyncFolder(NewDir);
  for (const auto& D : Log.Done)
    if (!D.Renamed) ::unlink(D.From.c_str());
  if (!Log.MadeDirs.empty()) ::rmdir(TMailDB::PackDir(OldDB).c_str());
  SyncFolder(std::filesystem::path(OldDB).parent_path().string());
  return true;
}

bool WriteAll(int Fd, const char* P, size_t N) {
  while (N > 0) {
    const ssize_t W = ::write(Fd, P, N);
    if (W < 0 && errno == EINTR) continue;
    if (W <= 0) return false;
    P += W;
    N -= (size_t)W;
  }
  return true;
}

// An unmounted drive leaves its empty mount point: a configured folder without the database counts
// as unreachable too, so no empty store is made anywhere without the user's consent. Yes goes back
// to the default folder; No stops the program (false).
bool ConfirmReachable(TDataDirDialogs& UI, const std::string& Cur) {
  if (Cur.empty() || FileExists(Cur + DBName)) return true;
  const std::string Text = "De gegevensmap van Tovan Mail is niet bereikbaar:\n" + Cur +
                           "\n\nIs een externe schijf of netwerkschijf niet aangesloten? Sluit ze aan en klik op "
                           "Nee om te stoppen, of klik op Ja om de standaardmap te gebruiken:\n" +
                           DefaultDataDir();
  if (!UI.AskYesNo("Gegevensmap niet gevonden", Text)) return false;
  WriteDataIni("", "", "");
  return true;
}

}  // namespace

std::string DefaultDataDir() { return ConfigDir(); }

std::string DataIniFile() { return ConfigDir() + "datamap.ini"; }

std::string ConfiguredDataDir() {
  if (!FileExists(DataIniFile())) return {};
  const std::string Dir = Trim(TIniFile(DataIniFile()).ReadString(Section, "dir", ""));
  return Dir.empty() ? std::string() : IncludeTrailingPathDelimiter(Dir);
}

std::string CurrentDataDir() {
  const std::string Dir = ConfiguredDataDir();
  return !Dir.empty() && DirectoryExists(Dir) ? Dir : DefaultDataDir();
}

std::string DefaultDBFile() {
  const std::string Dir = CurrentDataDir();
  ForceDirectories(Dir, 0700);
  return Dir + DBName;
}

bool WriteDataIni(const std::string& Dir, const std::string& Pending, const std::string& Mode) {
  TIniFile Ini(DataIniFile());
  Ini.WriteString(Section, "dir", Dir);
  Ini.WriteString(Section, "pending", Pending);
  Ini.WriteString(Section, "mode", Mode);
  return Ini.UpdateFile();
}

bool RequestDataDir(const std::string& NewDir, bool UseExisting) {
  if (!WriteDataIni(ConfiguredDataDir(), IncludeTrailingPathDelimiter(NewDir), UseExisting ? "use" : "move"))
    return false;
  DataRestartRequested = true;
  return true;
}

bool CopyWithProgress(const std::string& Src, const std::string& Dst,
                      const std::function<void(const std::string&)>& Progress) {
  const int In = ::open(Src.c_str(), O_RDONLY | O_CLOEXEC);
  if (In < 0) return false;
  struct stat St {};
  const int Out = fstat(In, &St) == 0 && S_ISREG(St.st_mode)
                      ? ::open(Dst.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)
                      : -1;
  if (Out < 0) {
    ::close(In);
    return false;
  }
  std::vector<char> Buf(ChunkSize);
  int64_t Done = 0;
  bool Ok = true;
  for (;;) {
    const ssize_t N = ::read(In, Buf.data(), Buf.size());
    if (N < 0 && errno == EINTR) continue;
    if (N < 0) Ok = false;
    if (N <= 0) break;
    if (!WriteAll(Out, Buf.data(), (size_t)N)) {
      Ok = false;
      break;
    }
    Done += N;
    if (Progress) {
      char Text[96];
      std::snprintf(Text, sizeof Text, "%lld van %lld MB gekopieerd…", (long long)(Done / 1048576),
                    (long long)(St.st_size / 1048576));
      Progress(Text);
    }
  }
  Ok = Ok && ::fsync(Out) == 0;
  Ok = ::close(Out) == 0 && Ok;
  ::close(In);
  return Ok && Done == St.st_size;
}

bool ApplyPendingDataDir(TDataDirDialogs& UI) {
  const std::string Cur = ConfiguredDataDir();
  std::string Pending, Mode;
  if (FileExists(DataIniFile())) {
    TIniFile Ini(DataIniFile());
    Pending = Trim(Ini.ReadString(Section, "pending", ""));
    Mode = Ini.ReadString(Section, "mode", "move");
  }

  if (Pending.empty()) return ConfirmReachable(UI, Cur);

  const std::string Dest = IncludeTrailingPathDelimiter(Pending);
  const std::string OldDB = CurrentDataDir() + DBName;
  const std::string NewDB = Dest + DBName;
  if (SameFile(OldDB, NewDB)) {
    WriteDataIni(Cur, "", "");
    return true;
  }
  if (Mode == "use" && FileExists(NewDB)) {
    WriteDataIni(Dest, "", "");
    return true;
  }

  // The database to move is on a folder that cannot be reached: moving nothing would leave an
  // empty store in the new folder and lose sight of the old one.
  if (!Cur.empty() && !FileExists(Cur + DBName)) return ConfirmReachable(UI, Cur);

  UI.ShowProgress("Tovan Mail", "Je gegevens worden verplaatst naar " + Dest, "Even geduld…");
  std::string Error;
  bool Ok = true;
  if (!ForceDirectories(Dest, 0700)) {
    Error = "De map kon niet aangemaakt worden.";
    Ok = false;
  } else if (FileExists(OldDB)) {
    Ok = MoveDatabase(OldDB, NewDB, UI, Error);
  }
  UI.CloseProgress();

  if (!Ok) {
    if (FileExists(NewDB) && FileExists(OldDB)) ::unlink(NewDB.c_str());
    WriteDataIni(Cur, "", "");
    UI.ShowError("Gegevens verplaatsen", "Het verplaatsen naar " + Dest + " is niet gelukt.\n" + Error +
                                             "\n\nTovan Mail gebruikt gewoon de oude map verder.");
    return true;
  }
  WriteDataIni(Dest, "", "");
  return true;
}
