// uMime_Utf7.cpp — IMAP folder names between modified UTF-7 and UTF-8.
#include "platform/mime/Mime.h"
#include "platform/sys/Base64.h"
#include "platform/sys/Utf8.h"
#include "uMime.h"

namespace {

// Converts folder names both ways: printable ASCII stands for itself, "&" is written "&-", and
// other text becomes a Base64 run of big-endian UTF-16 between "&" and "-". The decoder turns each
// run into bytes, then UTF-16 units, then UTF-8. The encoder collects units in Pending and writes
// them as one run before the next plain character.
constexpr char Base64Chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Base64 with "," for "/"; characters outside the alphabet (padding included) are skipped.
std::string DecodeModifiedBase64(const std::string& B) {
  std::string Bytes;
  uint32_t Acc = 0;
  int Bits = 0;
  for (char C : B) {
    int V = C == ',' ? 63 : Base64DigitValue(C);
    if (V < 0) continue;
    Acc = (Acc << 6) | uint32_t(V);
    Bits += 6;
    if (Bits >= 8) {
      Bits -= 8;
      Bytes += char((Acc >> Bits) & 0xFF);
    }
  }
  return Bytes;
}

// U+00E9 is the bytes 00 E9, which give the digits 0, 14 and 36, so "AOk".
std::string EncodeModifiedBase64(const std::string& Bytes) {
  std::string Out;
  uint32_t Acc = 0;
  int Bits = 0;
  for (unsigned char B : Bytes) {
    Acc = (Acc << 8) | B;
    Bits += 8;
    while (Bits >= 6) {
      Bits -= 6;
      Out += Base64Chars[(Acc >> Bits) & 0x3F];
    }
  }
  // The last bits are filled up with zeros on the right; no "=" is added.
  if (Bits > 0) Out += Base64Chars[(Acc << (6 - Bits)) & 0x3F];
  for (char& C : Out)
    if (C == '/') C = ',';
  return Out;
}

}  // namespace

std::string ImapUTF7Decode(const std::string& S) {
  std::string Out;
  Out.reserve(S.size());
  for (size_t I = 0; I < S.size();) {
    if (S[I] != '&') {
      Out += S[I++];
      continue;
    }
    size_t Dash = S.find('-', I + 1);
    // A run without its closing "-" extends to the end of the name.
    if (Dash == std::string::npos) Dash = S.size();
    std::string B = S.substr(I + 1, Dash - I - 1);
    if (B.empty()) {
      Out += '&';
    } else {
      std::string Bytes = DecodeModifiedBase64(B);
      std::u16string Units;
      for (size_t K = 0; K + 1 < Bytes.size(); K += 2)  // an odd last byte is dropped
        Units += char16_t((static_cast<unsigned char>(Bytes[K]) << 8) | static_cast<unsigned char>(Bytes[K + 1]));
      Out += Utf16ToUtf8(Units);
    }
    I = Dash + 1;
  }
  return Out;
}

std::string ImapUTF7Encode(const std::string& S) {
  std::string Out, Pending;
  auto Flush = [&] {
    if (Pending.empty()) return;
    Out += '&';
    Out += EncodeModifiedBase64(Pending);
    Out += '-';
    Pending.clear();
  };
  for (char16_t U : Utf8ToUtf16(S)) {
    // A character beyond U+FFFF arrives as two surrogates, and both join the same run.
    if (U < 32 || U > 126) {
      Pending += char(U >> 8);
      Pending += char(U & 0xFF);
      continue;
    }
    Flush();
    Out += U == '&' ? std::string("&-") : std::string(1, char(U));
  }
  Flush();
  return Out;
}
