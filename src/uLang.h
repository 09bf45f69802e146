// uLang.h — the interface language: translation of the program's Dutch source texts.
#pragma once
#include <cstdint>
#include <string>

extern int32_t CurLangIdx;  // 0 = Dutch until a language is chosen

// S translated into language Lang; texts without a row stay as they are.
std::string TRIn(int32_t Lang, const std::string& S);
// S translated into the current language.
std::string TR(const std::string& S);

// Start-up steps: the first choice before the store exists, the final one after it opened.
void PreInitLanguage();
void InitLanguage();
