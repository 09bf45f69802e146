// uMime_Strings.h — small byte-string helpers shared by the uMime sources.
#pragma once
#include <string>

#include "platform/sys/Ascii.h"

namespace mimestr {

inline bool IsBlank(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n' || C == '\f' || C == '\v'; }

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

// Older names the reading pane still uses, until it moves to the ASCII header's own.
inline char Lower(char C) { return LowerAscii(C); }
inline std::string Lower(std::string S) { return LowerAscii(std::move(S)); }
inline bool HasAtCI(const std::string& S, size_t Pos, const char* Lit) { return HasAtNoCase(S, Pos, Lit); }
inline std::string LowerExt(const std::string& FileName) { return LowerExtension(FileName); }

}  // namespace mimestr
