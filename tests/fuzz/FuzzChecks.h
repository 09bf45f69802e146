// FuzzChecks.h — what the fuzz targets assert about a reader's result.
#pragma once
#include <cstdlib>
#include <string>

// A broken promise ends the run, so libFuzzer keeps the input that broke it.
inline void Require(bool Ok) {
  if (!Ok) std::abort();
}

inline bool HasLineBreakOrNul(const std::string& S) {
  return S.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}
