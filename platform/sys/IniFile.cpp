// platform/sys/IniFile.cpp — reading and writing INI files.
#include "platform/sys/IniFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/sys/Ascii.h"
#include "platform/sys/Folders.h"

namespace {

// Parses an INI file into an ordered list of sections and entries, answers lookups from that list
// and writes it back whole. The constructor reads the file once; after that, changes stay in
// FSections until UpdateFile is called. Lookups scan in file order through FindSection and Find.
// Comments and lines that are neither a header nor a key are not kept, so an update drops them
// from the file.
std::string Trim(const std::string& S) {
  size_t B = 0, E = S.size();
  while (B < E && (S[B] == ' ' || S[B] == '\t' || S[B] == '\r')) ++B;
  while (E > B && (S[E - 1] == ' ' || S[E - 1] == '\t' || S[E - 1] == '\r')) --E;
  return S.substr(B, E - B);
}

// Values never span lines: a CR or LF in a written value would start a new key.
std::string OneLine(const std::string& S) {
  std::string R = S;
  for (char& C : R)
    if (C == '\r' || C == '\n') C = ' ';
  return R;
}

bool WriteAll(int Fd, const std::string& Data) {
  size_t Done = 0;
  while (Done < Data.size()) {
    // write may take fewer bytes than offered, so the loop carries on from Done.
    const ssize_t N = ::write(Fd, Data.data() + Done, Data.size() - Done);
    if (N <= 0) return false;
    Done += (size_t)N;
  }
  return true;
}

}  // namespace

TIniFile::TIniFile(std::string FileName) : FFileName(std::move(FileName)) {
  std::ifstream In(FFileName, std::ios::binary);
  std::string Line;
  TSection* Cur = nullptr;
  while (std::getline(In, Line)) {
    const std::string T = Trim(Line);
    if (T.empty() || T[0] == ';' || T[0] == '#') continue;
    // A lone "[" fails the second test, so T has at least two characters here and T.size() - 2
    // cannot wrap.
    if (T.front() == '[' && T.back() == ']') {
      const std::string Name = Trim(T.substr(1, T.size() - 2));
      Cur = FindSection(Name);
      // A repeated header continues the earlier section, so names in FSections stay unique when a
      // file is read.
      if (!Cur) {
        FSections.push_back({Name, {}});
        // push_back may move the sections, so Cur is taken afresh from the list.
        Cur = &FSections.back();
      }
      continue;
    }
    // The first "=" divides the line: "a=b=c" gives key "a" and value "b=c". Keys before the first
    // header belong to no section and are skipped.
    const size_t Eq = T.find('=');
    if (!Cur || Eq == std::string::npos) continue;
    const std::string Key = Trim(T.substr(0, Eq));
    // The first of several equal keys wins; later ones are ignored.
    if (!Find(Cur->Name, Key)) Cur->Entries.push_back({Key, Trim(T.substr(Eq + 1))});
  }
}

const TIniFile::TSection* TIniFile::FindSection(const std::string& Section) const {
  for (const auto& S : FSections)
    if (EqualsNoCase(S.Name, Section)) return &S;
  return nullptr;
}

TIniFile::TSection* TIniFile::FindSection(const std::string& Section) {
  // Shares the const search. Casting const away is allowed because this overload runs on a
  // non-const object.
  return const_cast<TSection*>(static_cast<const TIniFile*>(this)->FindSection(Section));
}

const TIniFile::TEntry* TIniFile::Find(const std::string& Section, const std::string& Key) const {
  const TSection* S = FindSection(Section);
  if (!S) return nullptr;
  for (const auto& E : S->Entries)
    if (EqualsNoCase(E.Key, Key)) return &E;
  return nullptr;
}

bool TIniFile::SectionExists(const std::string& Section) const { return FindSection(Section) != nullptr; }

bool TIniFile::ValueExists(const std::string& Section, const std::string& Key) const {
  return Find(Section, Key) != nullptr;
}

std::string TIniFile::ReadString(const std::string& Section, const std::string& Key,
                                 const std::string& Default) const {
  const TEntry* E = Find(Section, Key);
  return E ? E->Value : Default;
}

void TIniFile::WriteString(const std::string& Section, const std::string& Key, const std::string& Value) {
  TSection* S = FindSection(Section);
  if (!S) {
    FSections.push_back({OneLine(Section), {}});
    S = &FSections.back();
  }
  for (auto& E : S->Entries)
    if (EqualsNoCase(E.Key, Key)) {
      // An existing key keeps its place and its spelling; just the value changes.
      E.Value = OneLine(Value);
      return;
    }
  S->Entries.push_back({OneLine(Key), OneLine(Value)});
}

void TIniFile::DeleteKey(const std::string& Section, const std::string& Key) {
  TSection* S = FindSection(Section);
  if (!S) return;
  // The section itself stays, even without entries, so SectionExists still finds it and UpdateFile
  // still writes its header.
  std::erase_if(S->Entries, [&](const TEntry& E) { return EqualsNoCase(E.Key, Key); });
}

std::vector<std::string> TIniFile::ReadSection(const std::string& Section) const {
  std::vector<std::string> R;
  if (const TSection* S = FindSection(Section))
    for (const auto& E : S->Entries) R.push_back(E.Key);
  return R;
}

bool TIniFile::UpdateFile() {
  const size_t Slash = FFileName.rfind('/');
  // A name without a slash, or directly under "/", has no folder to create.
  if (Slash != std::string::npos && Slash > 0 && !ForceDirectories(FFileName.substr(0, Slash), 0700)) return false;
  std::ostringstream Out;
  for (const auto& S : FSections) {
    Out << '[' << S.Name << "]\n";
    for (const auto& E : S.Entries) Out << E.Key << '=' << E.Value << '\n';
    Out << '\n';
  }
  // Write beside the file and rename over it, so a crash never leaves half a file.
  const std::string Tmp = FFileName + ".tmp" + std::to_string(getpid());
  // The temporary file sits in the same folder because rename cannot cross file systems. O_TRUNC
  // empties a leftover of the same name, and O_NOFOLLOW refuses a link there.
  const int Fd = ::open(Tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (Fd < 0) return false;
  // The data must reach the disk before the rename, or a crash could leave the final name on
  // incomplete contents.
  const bool Ok = WriteAll(Fd, Out.str()) && ::fsync(Fd) == 0;
  ::close(Fd);
  // On failure the old file is still in place, and just the temporary one is removed.
  if (!Ok || std::rename(Tmp.c_str(), FFileName.c_str()) != 0) {
    ::unlink(Tmp.c_str());
    return false;
  }
  return true;
}
