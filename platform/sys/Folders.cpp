// platform/sys/Folders.cpp — per-user folders after the XDG base directory rules.
#include "platform/sys/Folders.h"

#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace {

// Works out where the user's data, settings and temporary files live, from environment variables
// with fixed fallbacks. XdgDir feeds ConfigDir and AppRegistryFile, while temporary files go
// through RuntimeDir, which checks its folder before handing it out. The home folder is HOME, else
// the password database entry, else /tmp. RuntimeDir and CreatePrivateTempFile report failure by
// throwing, the bool functions by returning false.
std::string HomeDir() {
  const char* H = getenv("HOME");
  if (H && *H) return H;
  const passwd* Pw = getpwuid(getuid());
  return Pw && Pw->pw_dir ? Pw->pw_dir : "/tmp";
}

// An XDG variable counts only when it holds an absolute path.
std::string XdgDir(const char* Var, const char* Fallback) {
  const char* V = getenv(Var);
  if (V && V[0] == '/') return V;
  return HomeDir() + Fallback;
}

}  // namespace

const char* AppName() { return "TovanMailPro"; }

std::string IncludeTrailingPathDelimiter(const std::string& Dir) {
  if (!Dir.empty() && Dir.back() == '/') return Dir;
  return Dir + "/";
}

bool FileExists(const std::string& Path) {
  struct stat St {};
  return stat(Path.c_str(), &St) == 0 && S_ISREG(St.st_mode);
}

bool DirectoryExists(const std::string& Path) {
  struct stat St {};
  return stat(Path.c_str(), &St) == 0 && S_ISDIR(St.st_mode);
}

// Makes each prefix of Dir in turn: "/a/b" tries "/a", then "/a/b", and the loop ends once no
// further slash is found.
bool ForceDirectories(const std::string& Dir, unsigned Mode) {
  if (Dir.empty()) return false;
  std::string Path;
  size_t Pos = 0;
  while (Pos != std::string::npos) {
    Pos = Dir.find('/', Pos + 1);
    Path = Dir.substr(0, Pos);
    if (Path.empty() || Path == "/") continue;
    // EEXIST also covers a plain file of that name, so the DirectoryExists call at the end settles
    // the result.
    if (mkdir(Path.c_str(), Mode) != 0 && errno != EEXIST) return false;
  }
  return DirectoryExists(Dir);
}

bool IsPrivateDir(const std::string& Path) {
  struct stat St {};
  // lstat looks at the name itself, so a link fails the folder test even when it points to a
  // private folder.
  if (lstat(Path.c_str(), &St) != 0) return false;
  return S_ISDIR(St.st_mode) && St.st_uid == getuid() && (St.st_mode & 077) == 0;
}

std::string ConfigDir() {
  const std::string Dir = XdgDir("XDG_DATA_HOME", "/.local/share") + "/" + AppName() + "/";
  ForceDirectories(Dir, 0700);
  return Dir;
}

std::string AppRegistryFile() { return XdgDir("XDG_CONFIG_HOME", "/.config") + "/Halvik/TovanMail.conf"; }

std::string RuntimeDir() {
  const char* Xdg = getenv("XDG_RUNTIME_DIR");
  std::string Dir;
  if (Xdg && Xdg[0] == '/' && IsPrivateDir(Xdg))
    Dir = std::string(Xdg) + "/TovanMail";
  else
    Dir = "/tmp/TovanMail-" + std::to_string(getuid());
  // The folder may remain from an earlier run, so EEXIST is accepted and the checks below decide
  // whether it can be used.
  if (mkdir(Dir.c_str(), 0700) != 0 && errno != EEXIST)
    throw std::runtime_error("Cannot create the private folder " + Dir);
  struct stat St {};
  if (lstat(Dir.c_str(), &St) != 0 || !S_ISDIR(St.st_mode) || St.st_uid != getuid())
    throw std::runtime_error("The private folder " + Dir + " is not a folder of this user");
  // chmod follows links, so this must come after the test for a real folder of this user.
  if ((St.st_mode & 077) != 0 && chmod(Dir.c_str(), 0700) != 0)
    throw std::runtime_error("The private folder " + Dir + " cannot be closed to other users");
  return Dir + "/";
}

std::string CreatePrivateTempFile(const std::string& Prefix, const std::string& Suffix) {
  std::string Templ = RuntimeDir() + Prefix + "XXXXXX" + Suffix;
  // The X's are replaced in place, so Templ ends up holding the real name; the suffix length (4
  // for ".txt") tells mkstemps where they end. The file stays on disk after the close, and
  // removing it is left to the caller.
  const int Fd = mkstemps(Templ.data(), (int)Suffix.size());  // O_EXCL, mode 0600
  if (Fd < 0) throw std::runtime_error("Cannot create a temporary file in " + RuntimeDir());
  ::close(Fd);
  return Templ;
}

// The type is checked on the opened file, so a name swapped in between is not read; O_NONBLOCK keeps
// a FIFO from holding the open until a writer comes.
bool ReadRegularFile(const std::string& Path, std::string& Data) {
  const int Fd = open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (Fd < 0) return false;
  struct stat St{};
  bool Ok = fstat(Fd, &St) == 0 && S_ISREG(St.st_mode);
  std::string Out;
  // The size is just a hint for the buffer; the loop reads until end of file, so a file that grows
  // meanwhile still fits.
  if (Ok) Out.reserve(static_cast<size_t>(St.st_size));
  char Buf[65536];
  while (Ok) {
    // A read interrupted by a signal (EINTR) leaves Ok set, so the loop simply tries again.
    const ssize_t N = read(Fd, Buf, sizeof Buf);
    if (N > 0) Out.append(Buf, static_cast<size_t>(N));
    else if (N == 0) break;
    else if (errno != EINTR) Ok = false;
  }
  close(Fd);
  if (Ok) Data = std::move(Out);
  return Ok;
}
