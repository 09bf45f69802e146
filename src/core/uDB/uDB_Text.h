// uDB_Text.h — text rules the store's sources share: blanks are the bytes up to the space, case is
// ASCII (LowerAscii folds as SQLite's lower() and LIKE do).
#pragma once
#include <string>

#include "platform/sys/Ascii.h"
#include "uTypes.h"  // Trim

inline bool IsBlankByte(char C) { return (unsigned char)C <= ' '; }

inline std::string TrimLeftBlanks(const std::string& S) {
  size_t B = 0;
  while (B < S.size() && IsBlankByte(S[B])) ++B;
  return S.substr(B);
}
