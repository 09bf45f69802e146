// platform/sys/Utf8.h — UTF-8 and UTF-16 conversion of plain strings.
#pragma once
#include <string>

// One code point at S[I]; Len gets its byte length. An invalid byte decodes as itself with Len 1.
char32_t DecodeUtf8(const std::string& S, size_t I, size_t& Len);
void AppendUtf8(std::string& Out, char32_t Cp);
std::string Utf16ToUtf8(const std::u16string& S);  // a lone surrogate becomes U+FFFD
std::u16string Utf8ToUtf16(const std::string& S);  // an invalid byte becomes U+FFFD
