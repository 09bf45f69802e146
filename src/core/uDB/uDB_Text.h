// uDB_Text.h — text rules the store's sources share: blanks are the bytes up to the space, case is ASCII.
#pragma once
#include <string>

#include "uTypes.h"  // Trim

inline bool IsBlankByte(char C) { return (unsigned char)C <= ' '; }

inline std::string TrimLeftBlanks(const std::string& S) {
  size_t B = 0;
  while (B < S.size() && IsBlankByte(S[B])) ++B;
  return S.substr(B);
}

// ASCII letters only, as SQLite's lower() and LIKE fold them.
inline std::string LowerAscii(std::string S) {
  for (char& C : S)
    if (C >= 'A' && C <= 'Z') C = (char)(C - 'A' + 'a');
  return S;
}
