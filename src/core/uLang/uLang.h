// uLang.h — the interface language: translation of the program's Dutch source texts.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t LANG_COUNT = 4;
enum : int32_t { LANG_NL = 0, LANG_FR = 1, LANG_EN = 2, LANG_DE = 3 };

extern const char* const LangCodes[LANG_COUNT];        // "nl", "fr", "en", "de"
extern const char* const LangNativeNames[LANG_COUNT];  // "Nederlands", "Français", "English", "Deutsch"

extern int32_t CurLangIdx;  // 0 = Dutch until a language is chosen; fixed once start-up chose it

// S translated into language Lang; texts without a row, and every text in Dutch, stay as they are.
// Safe to call from any thread.
std::string TRIn(int32_t Lang, const std::string& S);
// S translated into the current language.
std::string TR(const std::string& S);
std::string LangCode();  // LangCodes[CurLangIdx]

// Start-up steps: the first choice before the store exists, the final one after it opened.
void PreInitLanguage();
void InitLanguage();
// Remembers a language chosen in the settings dialog for the next start; the current one stays.
// False when the registry file could not be written.
bool SaveLanguage(int32_t Idx);

// A language code ("de", " DE ") or installer name ("german") as an index; -1 when unknown.
int32_t CodeToIdx(const std::string& C);
// The language of the user's locale: German 3, French 1, Dutch 0, anything else English 2.
int32_t SystemLangIdx();
// The language remembered in the program's registry file ("UiLang", else "Language"); -1 when none.
int32_t InstallerLangIdx();

// The registry file's section that stands for the registry key itself.
constexpr const char* LangRegistrySection = "General";

// The translation table: one row per Dutch key, cells in language order, as the program ships it.
using TTrRow = std::array<std::string, LANG_COUNT>;
const std::vector<TTrRow>& TrText();

// The widget library's own texts (button captions, dialog titles), keyed by lower-case resource name.
constexpr int32_t LCL_COUNT = 17;
extern const char* const LCL_KEYS[LCL_COUNT];
// The text for one of LCL_KEYS in the current language (Dutch included); empty for another name.
std::string LclText(const std::string& Key);
// Makes the widget library show LclText's versions. The UI registers how (SetLclInstaller);
// without one this does nothing.
void TranslateLcl();
void SetLclInstaller(void (*Installer)());
