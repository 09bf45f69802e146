// uCompose_Internal.h — small conversions the compose window's sources share.
#pragma once
#include <QString>
#include <string>

namespace compose {

inline QString Q(const std::string& S) { return QString::fromStdString(S); }
inline std::string S8(const QString& S) { return S.toStdString(); }
// Addresses and prefixes compare without regard to ASCII letter case.
inline std::string LowerAscii(std::string S) {
  for (char& C : S)
    if (C >= 'A' && C <= 'Z') C = char(C - 'A' + 'a');
  return S;
}

}  // namespace compose
