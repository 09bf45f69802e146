// platform/desktop/MailClient.cpp — the desktop entry, the mimeapps.list files and their default for
// mailto: links.
#include "platform/desktop/MailClient.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/sys/Folders.h"

namespace {

constexpr const char* DefaultsGroup = "Default Applications";
constexpr int UpdateDatabaseMs = 10000;

std::string Env(const char* Name) {
  const char* V = std::getenv(Name);
  return V ? V : "";
}

std::string Home() { return Env("HOME"); }

// An XDG variable's folder; a relative or empty value counts as unset, as the XDG base-directory rules say.
std::string BaseDir(const char* Name, const std::string& Default) {
  const std::string V = Env(Name);
  return !V.empty() && V[0] == '/' ? V : Default;
}

std::vector<std::string> Split(const std::string& S, char Sep) {
  std::vector<std::string> Out;
  size_t From = 0;
  while (From <= S.size()) {
    const size_t E = std::min(S.find(Sep, From), S.size());
    if (E > From) Out.push_back(S.substr(From, E - From));
    From = E + 1;
  }
  return Out;
}

std::vector<std::string> DirList(const char* Name, const std::vector<std::string>& Default) {
  std::vector<std::string> Out;
  for (const std::string& D : Split(Env(Name), ':'))
    if (D[0] == '/') Out.push_back(D);
  return Out.empty() ? Default : Out;
}

std::string Lower(std::string S) {
  for (char& C : S)
    if (C >= 'A' && C <= 'Z') C = char(C - 'A' + 'a');
  return S;
}

std::string Trimmed(const std::string& S) {
  size_t B = 0, E = S.size();
  while (B < E && (S[B] == ' ' || S[B] == '\t')) ++B;
  while (E > B && (S[E - 1] == ' ' || S[E - 1] == '\t' || S[E - 1] == '\r' || S[E - 1] == '\n')) --E;
  return S.substr(B, E - B);
}

// One line of a key file in the desktop-entry format.
struct TKeyLine {
  enum TKind { klBlank, klComment, klGroup, klEntry, klBad } Kind;
  std::string Name;   // the group's name or the entry's key (locale suffix included)
  std::string Value;  // an entry's value
};

TKeyLine ReadKeyLine(const std::string& Raw) {
  const std::string L = Trimmed(Raw);
  if (L.empty()) return {TKeyLine::klBlank, {}, {}};
  if (L[0] == '#') return {TKeyLine::klComment, {}, {}};
  if (L[0] == '[') {
    const bool Closed = L.back() == ']' && L.size() > 2;
    const std::string Name = Closed ? L.substr(1, L.size() - 2) : "";
    if (!Closed || Name.find_first_of("[]") != std::string::npos) return {TKeyLine::klBad, {}, {}};
    return {TKeyLine::klGroup, Name, {}};
  }
  const size_t Eq = L.find('=');
  if (Eq == std::string::npos || Trimmed(L.substr(0, Eq)).empty()) return {TKeyLine::klBad, {}, {}};
  return {TKeyLine::klEntry, Trimmed(L.substr(0, Eq)), Trimmed(L.substr(Eq + 1))};
}

// The lines of Text, each with its own line end, so an unchanged line is written back as it was.
std::vector<std::string> RawLines(const std::string& Text) {
  std::vector<std::string> Out;
  size_t From = 0;
  while (From < Text.size()) {
    const size_t E = Text.find('\n', From);
    const size_t End = E == std::string::npos ? Text.size() : E + 1;
    Out.push_back(Text.substr(From, End - From));
    From = End;
  }
  return Out;
}

bool IsLink(const std::string& Path) {
  struct stat St;
  return lstat(Path.c_str(), &St) == 0 && S_ISLNK(St.st_mode);
}

// Installed: the entry lies in the applications folder of the user's or a system data folder.
bool DesktopEntryInstalled(const std::string& Id) {
  if (Id.empty() || Id.find('/') != std::string::npos) return false;
  std::vector<std::string> Dirs{UserDataHome()};
  for (const std::string& D : SystemDataDirs()) Dirs.push_back(D);
  for (const std::string& D : Dirs)
    if (FileExists(D + "/applications/" + Id)) return true;
  return false;
}

bool IsUtf8(const std::string& S) {
  const QByteArray B(S.data(), qsizetype(S.size()));
  return QString::fromUtf8(B).toUtf8() == B;
}

std::string SystemError(int Err) { return std::strerror(Err); }

// Replaces Path by Data in one step: a new file beside it, synced, then renamed over it, so a failure
// at any point leaves the old file whole. The new file keeps the old one's permissions.
TDesktopResult ReplaceFile(const std::string& Path, const std::string& Data, mode_t NewMode) {
  TDesktopResult R;
  R.Path = Path;
  struct stat St;
  mode_t Mode = NewMode;
  if (lstat(Path.c_str(), &St) == 0) {
    if (S_ISLNK(St.st_mode)) return {deLink, Path, {}};
    if (!S_ISREG(St.st_mode)) return {deNotWritable, Path, SystemError(EISDIR)};
    if (access(Path.c_str(), W_OK) != 0) return {deNotWritable, Path, SystemError(errno)};
    Mode = St.st_mode & 07777;
  }
  std::string Temp = Path + ".XXXXXX";
  const int Fd = mkstemp(Temp.data());
  if (Fd < 0) return {deNotWritable, Path, SystemError(errno)};
  size_t Done = 0;
  while (Done < Data.size()) {
    const ssize_t N = write(Fd, Data.data() + Done, Data.size() - Done);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) break;
    Done += size_t(N);
  }
  const int WriteErr = Done == Data.size() ? 0 : (errno ? errno : EIO);
  const bool Ok = WriteErr == 0 && fchmod(Fd, Mode) == 0 && fsync(Fd) == 0;
  const int Err = Ok ? 0 : (WriteErr ? WriteErr : errno);
  close(Fd);
  if (!Ok || rename(Temp.c_str(), Path.c_str()) != 0) {
    const int E = Ok ? errno : Err;
    unlink(Temp.c_str());
    return {deNotWritable, Path, SystemError(E)};
  }
  return R;
}

// The desktop's cache of MIME handlers (mimeinfo.cache) follows a new entry; a desktop without the
// tool reads the entries themselves, so its absence or failure is no error.
void UpdateDesktopDatabase(const std::string& Dir) {
  const QString Tool = QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
  if (Tool.isEmpty()) return;
  QProcess P;
  P.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  P.setStandardOutputFile(QProcess::nullDevice());
  P.start(Tool, {QString::fromStdString(Dir)});
  if (P.waitForStarted(UpdateDatabaseMs) && !P.waitForFinished(UpdateDatabaseMs)) P.kill();
}

// Without a default in any file, the desktop takes the first installed entry that lists the type,
// the user's folder before the system's, each folder's entries in name order.
std::string FirstEntryListing(const std::string& MimeType) {
  std::vector<std::string> Dirs{UserDataHome()};
  for (const std::string& D : SystemDataDirs()) Dirs.push_back(D);
  for (const std::string& D : Dirs) {
    const QDir Apps(QString::fromStdString(D + "/applications"));
    for (const QString& Name : Apps.entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name)) {
      std::string Text, Group;
      if (!ReadRegularFile(Apps.filePath(Name).toStdString(), Text)) continue;
      for (const std::string& Raw : RawLines(Text)) {
        const TKeyLine L = ReadKeyLine(Raw);
        if (L.Kind == TKeyLine::klGroup) Group = L.Name;
        if (L.Kind != TKeyLine::klEntry || Group != "Desktop Entry" || L.Name != "MimeType") continue;
        for (const std::string& T : Split(L.Value, ';'))
          if (Trimmed(T) == MimeType) return Name.toStdString();
      }
    }
  }
  return {};
}

}  // namespace

std::string UserDataHome() { return BaseDir("XDG_DATA_HOME", Home() + "/.local/share"); }
std::string UserConfigHome() { return BaseDir("XDG_CONFIG_HOME", Home() + "/.config"); }
std::vector<std::string> SystemDataDirs() { return DirList("XDG_DATA_DIRS", {"/usr/local/share", "/usr/share"}); }
std::vector<std::string> SystemConfigDirs() { return DirList("XDG_CONFIG_DIRS", {"/etc/xdg"}); }

std::vector<std::string> MimeAppsFiles() {
  std::vector<std::string> Desktops;
  for (const std::string& D : Split(Env("XDG_CURRENT_DESKTOP"), ':')) Desktops.push_back(Lower(D));
  std::vector<std::string> Files;
  auto Folder = [&](const std::string& Dir) {
    for (const std::string& D : Desktops) Files.push_back(Dir + "/" + D + "-mimeapps.list");
    Files.push_back(Dir + "/mimeapps.list");
  };
  Folder(UserConfigHome());
  for (const std::string& D : SystemConfigDirs()) Folder(D);
  Folder(UserDataHome() + "/applications");  // deprecated places, still read
  for (const std::string& D : SystemDataDirs()) Folder(D + "/applications");
  return Files;
}

std::string UserMimeAppsFile() { return UserConfigHome() + "/mimeapps.list"; }
std::string UserDesktopEntryFile() { return UserDataHome() + "/applications/" + MailClientDesktopId; }

bool DesktopExecArg(const std::string& Arg, std::string& Quoted) {
  if (Arg.empty() || !IsUtf8(Arg)) return false;
  for (char C : Arg)
    if ((unsigned char)C < 0x20 || C == 0x7f) return false;
  // Quoted only where the desktop-entry format requires it, as simple readers of Exec (xdg-mime) take the
  // first word as it stands.
  if (Arg.find_first_of(" \t\"'\\><~|&;$*?#()`%") == std::string::npos) {
    Quoted = Arg;
    return true;
  }
  std::string Q = "\"";
  for (char C : Arg) {
    // Inside quotes these four take a backslash; the backslash itself is escaped once more because
    // the value is a string, and "%" is written "%%" so it is no field code.
    if (C == '"' || C == '`' || C == '$') Q += "\\\\";
    if (C == '\\') Q += "\\\\\\";
    Q += C == '%' ? std::string("%%") : std::string(1, C);
  }
  Quoted = Q + "\"";
  return true;
}

std::string MailClientDesktopEntry(const std::string& QuotedExe) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Version=1.4\n"
         "Name=Tovan Mail\n"
         "GenericName=Mail Client\n"
         "GenericName[nl]=E-mailprogramma\n"
         "GenericName[fr]=Client de messagerie\n"
         "GenericName[de]=E-Mail-Programm\n"
         "Comment=Read and write e-mail from several accounts\n"
         "Comment[nl]=E-mail van meerdere accounts lezen en schrijven\n"
         "Comment[fr]=Lire et écrire les e-mails de plusieurs comptes\n"
         "Comment[de]=E-Mails mehrerer Konten lesen und schreiben\n"
         "Icon=tovanmail\n"
         "Exec=" + QuotedExe + " %u\n"
         "Terminal=false\n"
         "StartupNotify=true\n"
         "Categories=Network;Email;\n"
         "Keywords=mail;e-mail;IMAP;POP3;SMTP;\n"
         "MimeType=x-scheme-handler/mailto;\n";
}


std::string DefaultApplication(const std::string& MimeType) {
  for (const std::string& File : MimeAppsFiles()) {
    std::string Text;
    if (!ReadRegularFile(File, Text)) continue;
    // Reading is lenient, as the desktop's own readers are: a line that is no entry is passed over.
    std::string Group;
    for (const std::string& Raw : RawLines(Text)) {
      const TKeyLine L = ReadKeyLine(Raw);
      if (L.Kind == TKeyLine::klGroup) Group = L.Name;
      if (L.Kind != TKeyLine::klEntry || Group != DefaultsGroup || L.Name != MimeType) continue;
      for (const std::string& Id : Split(L.Value, ';'))
        if (DesktopEntryInstalled(Trimmed(Id))) return Trimmed(Id);
    }
  }
  return FirstEntryListing(MimeType);
}

bool SetDefaultInMimeApps(const std::string& Text, const std::string& MimeType, const std::string& DesktopId,
                          std::string& Out, int& BadLine) {
  std::vector<std::string> Lines = RawLines(Text);
  std::string Group;
  int GroupEnd = -1;   // the line after the defaults group's last entry
  int EntryLine = -1;  // the defaults group's line for MimeType
  std::string Others;  // the desktop entries it listed besides DesktopId, kept as fall-backs
  for (size_t I = 0; I < Lines.size(); ++I) {
    if (Lines[I].find('\0') != std::string::npos) {
      BadLine = int(I) + 1;
      return false;
    }
    const TKeyLine L = ReadKeyLine(Lines[I]);
    const bool Bad = L.Kind == TKeyLine::klBad || (L.Kind == TKeyLine::klEntry && Group.empty());
    if (Bad) {
      BadLine = int(I) + 1;
      return false;
    }
    if (L.Kind == TKeyLine::klGroup) {
      Group = L.Name;
      if (Group == DefaultsGroup && GroupEnd < 0) GroupEnd = int(I) + 1;
    } else if (L.Kind == TKeyLine::klEntry && Group == DefaultsGroup) {
      GroupEnd = int(I) + 1;
      if (L.Name == MimeType && EntryLine < 0) {
        EntryLine = int(I);
        for (const std::string& Id : Split(L.Value, ';'))
          if (Trimmed(Id) != DesktopId && !Trimmed(Id).empty()) Others += Trimmed(Id) + ";";
      }
    }
  }
  const std::string Entry = MimeType + "=" + DesktopId + ";" + Others + "\n";
  if (EntryLine >= 0) {
    const std::string& Old = Lines[EntryLine];
    const bool Crlf = Old.size() >= 2 && Old.compare(Old.size() - 2, 2, "\r\n") == 0;
    Lines[EntryLine] = Crlf ? Entry.substr(0, Entry.size() - 1) + "\r\n" : Entry;
  } else if (GroupEnd >= 0) {
    if (!Lines[GroupEnd - 1].empty() && Lines[GroupEnd - 1].back() != '\n') Lines[GroupEnd - 1] += "\n";
    Lines.insert(Lines.begin() + GroupEnd, Entry);
  } else {
    if (!Lines.empty() && Lines.back().back() != '\n') Lines.back() += "\n";
    if (!Lines.empty()) Lines.push_back("\n");
    Lines.push_back(std::string("[") + DefaultsGroup + "]\n");
    Lines.push_back(Entry);
  }
  Out.clear();
  for (const std::string& L : Lines) Out += L;
  return true;
}

TDesktopResult RegisterMailClient(const std::string& ExePath) {
  std::string Quoted;
  if (!DesktopExecArg(ExePath, Quoted)) return {deBadPath, ExePath, {}};
  const std::string Dir = UserDataHome() + "/applications";
  if (!ForceDirectories(Dir, 0755)) return {deNotWritable, Dir, SystemError(errno)};
  TDesktopResult R = ReplaceFile(UserDesktopEntryFile(), MailClientDesktopEntry(Quoted), 0644);
  if (R.Ok()) UpdateDesktopDatabase(Dir);
  return R;
}

bool IsDefaultMailClient() { return DefaultApplication(MailtoMimeType) == MailClientDesktopId; }

TDesktopResult MakeDefaultMailClient() {
  const std::string File = UserMimeAppsFile();
  if (IsLink(File)) return {deLink, File, {}};
  std::string Text;
  if (FileExists(File) && !ReadRegularFile(File, Text)) return {deNotWritable, File, SystemError(errno ? errno : EIO)};
  std::string Out;
  int BadLine = 0;
  if (!SetDefaultInMimeApps(Text, MailtoMimeType, MailClientDesktopId, Out, BadLine))
    return {deMalformed, File, std::to_string(BadLine)};
  if (!ForceDirectories(UserConfigHome(), 0700)) return {deNotWritable, UserConfigHome(), SystemError(errno)};
  return ReplaceFile(File, Out, 0644);
}
