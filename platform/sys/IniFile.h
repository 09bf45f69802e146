// platform/sys/IniFile.h — a small INI file: "[section]" headers and "key=value" lines.
#pragma once
#include <string>
#include <vector>

// Section and key names compare without regard to ASCII case; values are kept as written.
// Writes go to memory until UpdateFile, which replaces the file atomically (mode 0600).
class TIniFile {
public:
  explicit TIniFile(std::string FileName);  // a missing or unreadable file reads as empty

  bool SectionExists(const std::string& Section) const;
  bool ValueExists(const std::string& Section, const std::string& Key) const;
  std::string ReadString(const std::string& Section, const std::string& Key, const std::string& Default) const;
  void WriteString(const std::string& Section, const std::string& Key, const std::string& Value);
  void DeleteKey(const std::string& Section, const std::string& Key);
  std::vector<std::string> ReadSection(const std::string& Section) const;  // the keys, in file order

  // Creates the file's folder (0700) when missing. False when the file cannot be written.
  bool UpdateFile();
  const std::string& FileName() const { return FFileName; }

private:
  struct TEntry {
    std::string Key, Value;
  };
  struct TSection {
    std::string Name;
    std::vector<TEntry> Entries;
  };
  const TEntry* Find(const std::string& Section, const std::string& Key) const;
  TSection* FindSection(const std::string& Section);
  const TSection* FindSection(const std::string& Section) const;

  std::string FFileName;
  std::vector<TSection> FSections;
};
