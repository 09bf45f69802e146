// platform/desktop/MailClient.h — the program as the desktop's mail program: its desktop entry for this
// user and the mailto: default in mimeapps.list, as the freedesktop.org standards describe them.
#pragma once
#include <string>
#include <vector>

constexpr const char* MailClientDesktopId = "tovanmail.desktop";
constexpr const char* MailtoMimeType = "x-scheme-handler/mailto";

// Why a registration step failed; Path names the file or folder, Detail the system's reason or the
// line that could not be read.
enum TDesktopError { deNone, deBadPath, deLink, deMalformed, deNotWritable };
struct TDesktopResult {
  TDesktopError Error = deNone;
  std::string Path;
  std::string Detail;
  bool Ok() const { return Error == deNone; }
};

// The XDG base directories, from the environment or their defaults.
std::string UserDataHome();    // $XDG_DATA_HOME, else ~/.local/share
std::string UserConfigHome();  // $XDG_CONFIG_HOME, else ~/.config
std::vector<std::string> SystemDataDirs();    // $XDG_DATA_DIRS, else /usr/local/share, /usr/share
std::vector<std::string> SystemConfigDirs();  // $XDG_CONFIG_DIRS, else /etc/xdg

// The mimeapps.list files in the order the freedesktop.org MIME applications rules read them, the
// desktop-specific ones ($XDG_CURRENT_DESKTOP) before the general ones of each folder.
std::vector<std::string> MimeAppsFiles();
// The file the user's own choice is written to: $XDG_CONFIG_HOME/mimeapps.list.
std::string UserMimeAppsFile();
// The user's desktop entry: $XDG_DATA_HOME/applications/tovanmail.desktop.
std::string UserDesktopEntryFile();

// One argument of an Exec line: as it is when it holds no character the desktop-entry format
// reserves, else quoted with those escaped. False for a text no desktop entry can hold (control
// characters, not UTF-8).
bool DesktopExecArg(const std::string& Arg, std::string& Quoted);
// The desktop entry that starts the program (its Exec argument as DesktopExecArg gives it) with a
// mailto: link (%u).
std::string MailClientDesktopEntry(const std::string& QuotedExe);

// The default application for MimeType: the first listed desktop entry that is installed, in the
// first file that names one; when none does, the first installed entry that lists the type (as
// xdg-mime answers). Empty when nothing handles it.
std::string DefaultApplication(const std::string& MimeType);

// Writes the user's desktop entry for ExePath and refreshes the desktop's cache of MIME handlers
// (update-desktop-database, where installed). Makes nothing the default.
TDesktopResult RegisterMailClient(const std::string& ExePath);
// True when the desktop opens mailto: links with this program's desktop entry, chosen or as the only handler.
bool IsDefaultMailClient();
// Makes this program the default for mailto: in the user's mimeapps.list. A file that is a link, cannot be
// read as a key file or cannot be written is left as it is; every other line stays byte for byte.
TDesktopResult MakeDefaultMailClient();

// The user's mimeapps.list text with DesktopId first for MimeType in [Default Applications]; false (BadLine =
// the first line that cannot be read, 1-based) when Text is not a key file.
bool SetDefaultInMimeApps(const std::string& Text, const std::string& MimeType, const std::string& DesktopId,
                          std::string& Out, int& BadLine);
