// LangGuard.h — the interface language set for one scope of a test, and put back after it.
#pragma once
#include <cstdint>

#include "uLang.h"

struct TLangGuard {
  int32_t Old = CurLangIdx;
  explicit TLangGuard(int32_t L) { CurLangIdx = L; }
  ~TLangGuard() { CurLangIdx = Old; }
};
