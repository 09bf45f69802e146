// uDB_Text.h — text rules the store's sources share: blanks are the bytes up to the space, case is ASCII.
#pragma once
#include <string>

inline bool IsBlankByte(char C) { return (unsigned char)C <= ' '; }

inline std::string TrimLeftBlanks(const std::string& S) {
  size_t B = 0;
  while (B < S.size() && IsBlankByte(S[B])) ++B;
  return S.substr(B);
}

inline std::string TrimBlanks(const std::string& S) {
  size_t B = 0, E = S.size();
  while (B < E && IsBlankByte(S[B])) ++B;
  while (E > B && IsBlankByte(S[E - 1])) --E;
  return S.substr(B, E - B);
}

// ASCII letters only, as SQLite's lower() and LIKE fold them.
inline std::string LowerAscii(std::string S) {
  for (char& C : S)
    if (C >= 'A' && C <= 'Z') C = (char)(C - 'A' + 'a');
  return S;
}
