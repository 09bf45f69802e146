// uLang.cpp — translation lookup and the start-up choice of the language.
#include "uLang.h"

int32_t CurLangIdx = 0;

std::string TRIn(int32_t Lang, const std::string& S) {
  (void)Lang;
  return S;  // the translation table is not built yet: every text stays Dutch
}

std::string TR(const std::string& S) { return TRIn(CurLangIdx, S); }

void PreInitLanguage() {}
void InitLanguage() {}
