// uDB_Text.h — text rules the store's sources share: blanks are the bytes up to the space, case is
// ASCII (LowerAscii folds as SQLite's lower() and LIKE do).
#pragma once
#include <initializer_list>
#include <string>

#include "platform/sys/Ascii.h"
#include "uTypes.h"  // Trim

inline bool IsBlankByte(char C) { return (unsigned char)C <= ' '; }

inline std::string TrimLeftBlanks(const std::string& S) {
  size_t B = 0;
  while (B < S.size() && IsBlankByte(S[B])) ++B;
  return S.substr(B);
}

// Folder kinds as the list of an SQL "IN (...)", so a condition names the kinds, not their numbers.
inline std::string KindList(std::initializer_list<TFolderKind> Kinds) {
  std::string S;
  for (TFolderKind K : Kinds) S += (S.empty() ? "" : ",") + std::to_string(static_cast<int>(K));
  return S;
}

// The folders whose unread mail the unread smart view leaves out.
inline std::string NotInUnreadView() { return KindList({fkSent, fkDrafts, fkTrash, fkSpam}); }
