// platform/sys/Utf8.cpp — UTF-8 and UTF-16 conversion.
#include "platform/sys/Utf8.h"

// Converts between UTF-8 and UTF-16 one code point at a time, with DecodeUtf8 reading and
// AppendUtf8 writing the UTF-8 side. For a malformed sequence DecodeUtf8 returns the raw byte with
// Len 1, so callers recognise it by a value of 0x80 or more at that length.
char32_t DecodeUtf8(const std::string& S, size_t I, size_t& Len) {
  const unsigned char C = (unsigned char)S[I];
  // N counts the continuation bytes: 0xE2 >> 4 is 14, so two follow.
  const int N = C < 0x80 ? 0 : (C >> 5) == 6 ? 1 : (C >> 4) == 14 ? 2 : (C >> 3) == 30 ? 3 : -1;
  Len = 1;
  if (N < 0 || I + N >= S.size() + (N == 0)) return C;
  // The mask keeps the lead byte's payload: E2 82 AC starts with 2 and grows to 0x20AC.
  char32_t Cp = N == 0 ? C : C & (0x3F >> N);
  for (int K = 1; K <= N; ++K) {
    const unsigned char Cc = (unsigned char)S[I + K];
    if ((Cc & 0xC0) != 0x80) return C;
    Cp = (Cp << 6) | (Cc & 0x3F);
  }
  static const char32_t Min[4] = {0, 0x80, 0x800, 0x10000};
  if (Cp < Min[N] || Cp > 0x10FFFF || (Cp >= 0xD800 && Cp <= 0xDFFF)) return C;  // overlong or not a scalar
  Len = size_t(N) + 1;
  return Cp;
}

void AppendUtf8(std::string& R, char32_t Cp) {
  // Surrogates and values past the Unicode range become U+FFFD, which also covers unpaired
  // surrogates from Utf16ToUtf8.
  if (Cp > 0x10FFFF || (Cp >= 0xD800 && Cp <= 0xDFFF)) Cp = 0xFFFD;
  if (Cp < 0x80) {
    R += char(Cp);
  } else if (Cp < 0x800) {
    R += char(0xC0 | (Cp >> 6));
    R += char(0x80 | (Cp & 0x3F));
  } else if (Cp < 0x10000) {
    R += char(0xE0 | (Cp >> 12));
    R += char(0x80 | ((Cp >> 6) & 0x3F));
    R += char(0x80 | (Cp & 0x3F));
  } else {
    R += char(0xF0 | (Cp >> 18));
    R += char(0x80 | ((Cp >> 12) & 0x3F));
    R += char(0x80 | ((Cp >> 6) & 0x3F));
    R += char(0x80 | (Cp & 0x3F));
  }
}

std::string Utf16ToUtf8(const std::u16string& S) {
  std::string R;
  R.reserve(S.size());
  for (size_t I = 0; I < S.size(); ++I) {
    char32_t C = S[I];
    if (C >= 0xD800 && C <= 0xDBFF && I + 1 < S.size() && S[I + 1] >= 0xDC00 && S[I + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      C = 0x10000 + ((C - 0xD800) << 10) + (S[I + 1] - 0xDC00);
      ++I;
    }
    AppendUtf8(R, C);
  }
  return R;
}

std::u16string Utf8ToUtf16(const std::string& S) {
  std::u16string R;
  R.reserve(S.size());
  for (size_t I = 0; I < S.size();) {
    size_t Len = 1;
    char32_t Cp = DecodeUtf8(S, I, Len);
    // Each malformed byte becomes its own U+FFFD, and decoding resumes at the next byte.
    if (Len == 1 && Cp >= 0x80) Cp = 0xFFFD;
    I += Len;
    if (Cp >= 0x10000) {
      // The reverse split: 0x1F600 leaves 0xF600, whose upper bits 0x3D and lower ten bits 0x200
      // give D83D DE00.
      Cp -= 0x10000;
      R += char16_t(0xD800 + (Cp >> 10));
      R += char16_t(0xDC00 + (Cp & 0x3FF));
    } else {
      R += char16_t(Cp);
    }
  }
  return R;
}
