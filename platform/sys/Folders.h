// platform/sys/Folders.h — the program's per-user folders and private files.
#pragma once
#include <string>

// "TovanMailPro": the application name every per-user folder is named after.
const char* AppName();

// $XDG_DATA_HOME/TovanMailPro/ (default ~/.local/share/TovanMailPro/), with a trailing "/".
// Created with mode 0700 when missing.
std::string ConfigDir();

// The INI file that stands in for the program's registry key: $XDG_CONFIG_HOME/Halvik/TovanMail.conf.
std::string AppRegistryFile();

// A folder only this user can enter, for temporary files, locks and the hand-off queue:
// $XDG_RUNTIME_DIR/TovanMail/, else /tmp/TovanMail-<uid>/. Created 0700 and checked to be ours
// (a real folder, not a link, owned by this user, closed to others). Throws std::runtime_error when unsafe.
std::string RuntimeDir();

// Creates Dir and its missing parents; new folders get Mode. False when it cannot be made.
bool ForceDirectories(const std::string& Dir, unsigned Mode = 0700);

// True when Path is a folder owned by this user, not a link, closed to group and others.
bool IsPrivateDir(const std::string& Path);

// Creates a new file exclusively with mode 0600 in RuntimeDir(), named Prefix + unique part + Suffix.
std::string CreatePrivateTempFile(const std::string& Prefix, const std::string& Suffix);

bool FileExists(const std::string& Path);
bool DirectoryExists(const std::string& Path);
std::string IncludeTrailingPathDelimiter(const std::string& Dir);
// The whole of a regular file; false (Data untouched) when Path is no regular file or a read fails.
bool ReadRegularFile(const std::string& Path, std::string& Data);
