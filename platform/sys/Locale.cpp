// platform/sys/Locale.cpp — locale facts through glibc's locale objects.
#include "platform/sys/Locale.h"

#include <langinfo.h>
#include <locale.h>
#include <wctype.h>

#include <cstdlib>

#include "platform/sys/Ascii.h"
#include "platform/sys/Utf8.h"

namespace {

// Takes separators, upper-casing and the interface language from locale data without changing the
// process-wide locale. The separators come from the user's locale object, upper-casing from a
// fixed C.UTF-8 one, and the language straight from environment variables. Both locale objects are
// built on first use and kept.
locale_t UserLocale() {
  static locale_t L = [] {
    locale_t R = newlocale(LC_ALL_MASK, "", (locale_t)0);
    if (!R) R = newlocale(LC_ALL_MASK, "C.UTF-8", (locale_t)0);
    return R;
  }();
  return L;
}

locale_t Utf8Locale() {
  static locale_t L = newlocale(LC_CTYPE_MASK, "C.UTF-8", (locale_t)0);
  return L;
}

}  // namespace

char LocaleDecimalSeparator() {
  const char* R = nl_langinfo_l(RADIXCHAR, UserLocale());
  return R && *R ? *R : '.';
}

char LocaleDateSeparator() {
  const char* F = nl_langinfo_l(D_FMT, UserLocale());
  // "%m/%d/%y", "%d.%m.%Y", "%Y-%m-%d": the first character between two conversions.
  for (const char* P = F; P && *P; ++P) {
    if (*P == '%') {
      // Steps over the conversion letter: "%d.%m.%Y" skips "%d" and returns ".". The test keeps a
      // lone "%" at the end from running past the terminator.
      if (P[1]) ++P;
      continue;
    }
    return *P;
  }
  return '/';
}

std::string UpperFirstCodePoint(const std::string& S) {
  size_t Len = 0;
  const char32_t Cp = DecodeUtf8(S, 0, Len);
  // DecodeUtf8 reports a malformed byte as its raw value with Len 1; without this test 0xE4 would
  // be taken for U+00E4 and re-encoded as two bytes.
  if (Len == 1 && (unsigned char)S[0] >= 0x80) return S.substr(0, 1);  // not UTF-8: keep the byte
  const locale_t L = Utf8Locale();
  const char32_t Up = L ? (char32_t)towupper_l((wint_t)Cp, L) : Cp;
  std::string R;
  AppendUtf8(R, Up);
  return R;
}

namespace {

std::string EnvValue(const char* Name) {
  const char* V = getenv(Name);
  return V ? V : "";
}

// "de_AT.UTF-8@euro" -> "de"
std::string PrimaryLanguage(const std::string& Locale) {
  std::string R;
  for (char C : Locale) {
    if (C == '_' || C == '-' || C == '.' || C == '@' || C == ':') break;
    R += LowerAscii(C);
  }
  return R;
}

}  // namespace

std::string LocaleUiLanguage() {
  std::string Locale;
  for (const char* Var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    Locale = EnvValue(Var);
    // An empty variable counts as unset, so the search goes on to the next one.
    if (!Locale.empty()) break;
  }
  // This comes before LANGUAGE is read, so "C.UTF-8" with LANGUAGE "fr" still gives no language.
  if (Locale == "C" || Locale == "POSIX" || Locale.rfind("C.", 0) == 0) return "";
  const std::string Language = EnvValue("LANGUAGE");  // a preference list such as "fr:en"
  if (!Language.empty() && !Locale.empty()) {
    const std::string First = PrimaryLanguage(Language);
    if (!First.empty()) return First;
  }
  return PrimaryLanguage(Locale);
}
