// platform/sys/Locale.h — what the program reads from the user's locale.
#pragma once
#include <string>

char LocaleDecimalSeparator();  // from LC_NUMERIC
char LocaleDateSeparator();     // the separator of the locale's short date format (LC_TIME)

// The first UTF-8 code point of S in upper case (Unicode-aware); S must not be empty.
std::string UpperFirstCodePoint(const std::string& S);

// The primary language of the user's interface locale in lower case ("de" for de_DE.UTF-8), from
// LC_ALL, LC_MESSAGES and LANG in that order, with LANGUAGE's first entry taking precedence unless
// the locale is "C" or "POSIX". Empty when none is set.
std::string LocaleUiLanguage();
