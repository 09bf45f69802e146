// uMime_Strings.h — small byte-string helpers shared by the uMime sources.
#pragma once
#include <string>

#include "platform/sys/Ascii.h"

namespace mimestr {

// Byte helpers: a white space test for ASCII only, and a left-to-right replacement that does not
// search the text it inserts.
inline bool IsBlank(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n' || C == '\f' || C == '\v'; }

inline std::string ReplaceAll(const std::string& S, const std::string& From, const std::string& To) {
  // An empty From would match without moving Copied on, so the loop below would not end.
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

}  // namespace mimestr
