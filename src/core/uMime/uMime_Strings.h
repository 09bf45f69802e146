// uMime_Strings.h — small byte-string helpers shared by the uMime sources (ASCII-only casing).
#pragma once
#include <string>

namespace mimestr {

inline bool IsBlank(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n' || C == '\f' || C == '\v'; }

inline char Lower(char C) { return C >= 'A' && C <= 'Z' ? char(C - 'A' + 'a') : C; }
inline char Upper(char C) { return C >= 'a' && C <= 'z' ? char(C - 'a' + 'A') : C; }

inline std::string Lower(std::string S) {
  for (char& C : S) C = Lower(C);
  return S;
}
inline std::string Upper(std::string S) {
  for (char& C : S) C = Upper(C);
  return S;
}

// Whether S at Pos begins with the lower-case text Lit, ignoring ASCII case.
inline bool HasAtCI(const std::string& S, size_t Pos, const char* Lit) {
  for (size_t I = 0; Lit[I]; ++I)
    if (Pos + I >= S.size() || Lower(S[Pos + I]) != Lit[I]) return false;
  return true;
}

inline std::string ReplaceAll(const std::string& S, const std::string& From, const std::string& To) {
  if (From.empty()) return S;
  size_t P = S.find(From);
  if (P == std::string::npos) return S;
  std::string Out;
  size_t Copied = 0;
  for (; P != std::string::npos; P = S.find(From, Copied)) {
    Out.append(S, Copied, P - Copied);
    Out += To;
    Copied = P + From.size();
  }
  Out.append(S, Copied, std::string::npos);
  return Out;
}

// The extension of a file name from its last dot, lower-cased ("" when there is none).
inline std::string LowerExt(const std::string& FileName) {
  size_t Dot = FileName.rfind('.');
  size_t Slash = FileName.find_last_of("/\\");
  if (Dot == std::string::npos || (Slash != std::string::npos && Slash > Dot)) return {};
  return Lower(FileName.substr(Dot));
}

}  // namespace mimestr
