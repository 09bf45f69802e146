// platform/sys/Base64.cpp — Base64 encoding and strict decoding.
#include "platform/sys/Base64.h"

#include <cstdint>

namespace {
// Turns bytes into padded Base64 text and back. The encoder packs three bytes into 24 bits and
// cuts them into four 6-bit digits through this table; the decoder reverses that group by group,
// using range tests that must keep the same digit order as the table.
const char* const Digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

std::string Base64Encode(const std::string& In) {
  std::string Out;
  Out.reserve((In.size() + 2) / 3 * 4);
  size_t I = 0;
  for (; I + 2 < In.size(); I += 3) {
    const uint32_t V = (uint8_t)In[I] << 16 | (uint8_t)In[I + 1] << 8 | (uint8_t)In[I + 2];
    for (int S = 18; S >= 0; S -= 6) Out += Digits[(V >> S) & 63];
  }
  if (I < In.size()) {
    // One or two bytes remain here. The single byte "M" (0x4D) gives digits 19 and 16, so "TQ==".
    uint32_t V = (uint8_t)In[I] << 16;
    if (I + 1 < In.size()) V |= (uint8_t)In[I + 1] << 8;
    Out += Digits[(V >> 18) & 63];
    Out += Digits[(V >> 12) & 63];
    Out += I + 1 < In.size() ? Digits[(V >> 6) & 63] : '=';
    Out += '=';
  }
  return Out;
}

int Base64DigitValue(char C) {
  if (C >= 'A' && C <= 'Z') return C - 'A';
  if (C >= 'a' && C <= 'z') return C - 'a' + 26;
  if (C >= '0' && C <= '9') return C - '0' + 52;
  if (C == '+') return 62;
  if (C == '/') return 63;
  return -1;
}

bool Base64Decode(const std::string& In, std::string& Out) {
  Out.clear();
  if (In.size() % 4 != 0) return false;
  for (size_t I = 0; I < In.size(); I += 4) {
    const bool Last = I + 4 == In.size();
    int V[4];
    int Pad = 0;
    for (int J = 0; J < 4; ++J) {
      const char C = In[I + J];
      // Padding may fill just the last two places of the final group. A digit after it, as in
      // "TQ=A", fails on Pad > 0 below.
      if (C == '=' && Last && J >= 2) {
        V[J] = 0;
        ++Pad;
        continue;
      }
      if (Pad > 0 || (V[J] = Base64DigitValue(C)) < 0) {
        Out.clear();
        return false;
      }
    }
    const uint32_t W = V[0] << 18 | V[1] << 12 | V[2] << 6 | V[3];
    Out += char(W >> 16);
    if (Pad < 2) Out += char(W >> 8 & 0xFF);
    if (Pad < 1) Out += char(W & 0xFF);
  }
  return true;
}
