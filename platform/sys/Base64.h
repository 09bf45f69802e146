// platform/sys/Base64.h — Base64 (RFC 4648) for mail parts, logins and stored secrets.
#pragma once
#include <string>

std::string Base64Encode(const std::string& Bytes);
// Strict: padded groups of four, padding only at the end. False (Out empty) on anything else.
bool Base64Decode(const std::string& In, std::string& Out);
// The value of one Base64 digit, -1 for a character outside the alphabet.
int Base64DigitValue(char C);
