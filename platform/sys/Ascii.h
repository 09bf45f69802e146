// platform/sys/Ascii.h — ASCII text rules for protocol words, header names, codes and file names:
// the same answer under every locale (std::tolower follows LC_CTYPE), bytes from 0x80 up untouched.
#pragma once
#include <string>
#include <string_view>
#include <vector>

constexpr char LowerAscii(char C) { return C >= 'A' && C <= 'Z' ? char(C - 'A' + 'a') : C; }
constexpr char UpperAscii(char C) { return C >= 'a' && C <= 'z' ? char(C - 'a' + 'A') : C; }
constexpr bool IsAsciiAlnum(char C) { return (C >= '0' && C <= '9') || (LowerAscii(C) >= 'a' && LowerAscii(C) <= 'z'); }

inline std::string LowerAscii(std::string S) {
  for (char& C : S) C = LowerAscii(C);
  return S;
}

inline std::string UpperAscii(std::string S) {
  for (char& C : S) C = UpperAscii(C);
  return S;
}

inline bool EqualsNoCase(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t I = 0; I < A.size(); ++I)
    if (LowerAscii(A[I]) != LowerAscii(B[I])) return false;
  return true;
}

// Whether Word stands in S at Pos, ignoring case; false where S ends first.
inline bool HasAtNoCase(std::string_view S, size_t Pos, std::string_view Word) {
  return Pos <= S.size() && S.size() - Pos >= Word.size() && EqualsNoCase(S.substr(Pos, Word.size()), Word);
}

inline bool StartsNoCase(std::string_view S, std::string_view Prefix) { return HasAtNoCase(S, 0, Prefix); }

// Where What first stands in S at or after From, ignoring case; npos when nowhere. Runs over large
// HTML: the first byte is found with memchr where it has no case, by a plain test where it has.
inline size_t FindNoCase(std::string_view S, std::string_view What, size_t From = 0) {
  const size_t N = What.size();
  if (S.size() < N || From > S.size() - N) return std::string::npos;
  if (N == 0) return From;
  const char Lo = LowerAscii(What[0]), Up = UpperAscii(What[0]);
  const size_t Last = S.size() - N;
  for (size_t P = From; P <= Last; ++P) {
    if (Lo == Up) {
      P = S.find(Lo, P);
      if (P == std::string::npos || P > Last) return std::string::npos;
    } else if (S[P] != Lo && S[P] != Up) {
      continue;
    }
    size_t I = 1;
    while (I < N && LowerAscii(S[P + I]) == LowerAscii(What[I])) ++I;
    if (I == N) return P;
  }
  return std::string::npos;
}

// ".txt" for "Report.TXT"; empty without a dot in the last path component.
inline std::string LowerExtension(std::string_view FileName) {
  const size_t Dot = FileName.rfind('.');
  const size_t Slash = FileName.find_last_of("/\\");
  if (Dot == std::string_view::npos || (Slash != std::string_view::npos && Slash > Dot)) return {};
  return LowerAscii(std::string(FileName.substr(Dot)));
}

// 0 to 15 for a hexadecimal digit of either case, -1 for any other byte.
constexpr int HexDigit(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

// The lines each ended by CR LF, as the mail protocols carry a message.
inline std::string JoinCrLf(const std::vector<std::string>& Lines) {
  size_t Size = 0;
  for (const auto& L : Lines) Size += L.size() + 2;
  std::string Out;
  Out.reserve(Size);
  for (const auto& L : Lines) {
    Out += L;
    Out += "\r\n";
  }
  return Out;
}

// The blank-separated words of S (runs of spaces between them, as in protocol answers).
inline std::vector<std::string> SplitWords(const std::string& S) {
  std::vector<std::string> Out;
  for (size_t I = 0; I < S.size();) {
    while (I < S.size() && S[I] == ' ') ++I;
    size_t J = I;
    while (J < S.size() && S[J] != ' ') ++J;
    if (J > I) Out.push_back(S.substr(I, J - I));
    I = J;
  }
  return Out;
}
