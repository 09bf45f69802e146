// uLang.cpp — translation lookup, the start-up choice of the language and the widget library's texts.
#include "uLang.h"

#include <algorithm>
#include <string_view>

#include "platform/sys/Ascii.h"
#include "platform/sys/Folders.h"
#include "platform/sys/IniFile.h"
#include "platform/sys/Locale.h"
#include "uDB.h"
#include "uTypes.h"

// assets/lang/translations.tsv, embedded at build time: one row per key, Dutch, French, English and
// German separated by tabs, rows ended by LF.
extern const unsigned char TranslationsTsv0[];
// Looks up Dutch source texts in a table embedded in the program and returns the cell for the
// current language, or the Dutch text when there is none. The table is parsed once and searched
// through a sorted index; both are function-local statics that live until the program ends. The
// language index they are used with is settled at start-up, provisionally from the registry file
// or the locale, then finally with the stored setting ahead of both. Button captions and dialog
// titles come from a separate fixed table, which a registered installer passes to the widget
// library.
extern const size_t TranslationsTsv0_size;

// Indexed by the LANG_ values, so the order must follow that enum and the columns of the table.
// These codes are also what gets written to the setting and the registry file.
const char* const LangCodes[LANG_COUNT] = {"nl", "fr", "en", "de"};
const char* const LangNativeNames[LANG_COUNT] = {"Nederlands", "Français", "English", "Deutsch"};

int32_t CurLangIdx = 0;

namespace {

constexpr const char* SettingKey = "ui.lang";
constexpr const char* RegUiLang = "UiLang";
constexpr const char* RegLanguage = "Language";

std::vector<TTrRow> ParseTable() {
  std::vector<TTrRow> Rows;
  const std::string_view Text(reinterpret_cast<const char*>(TranslationsTsv0), TranslationsTsv0_size);
  size_t Pos = 0;
  while (Pos < Text.size()) {
    size_t End = Text.find('\n', Pos);
    // The last row may lack its LF; Pos then moves past the end and the loop stops.
    if (End == std::string_view::npos) End = Text.size();
    const std::string_view Line = Text.substr(Pos, End - Pos);
    Pos = End + 1;
    TTrRow Row;
    size_t Field = 0, Start = 0;
    for (; Field < LANG_COUNT; ++Field) {
      const size_t Tab = Line.find('\t', Start);
      const bool Last = Field == LANG_COUNT - 1;
      // The first three cells must be followed by a tab and the fourth must not. A row of three
      // cells breaks off at Field 2, a row of five at Field 3.
      if (Last != (Tab == std::string_view::npos)) break;  // too few or too many cells
      Row[Field] = std::string(Line.substr(Start, Last ? std::string_view::npos : Tab - Start));
      Start = Tab + 1;
    }
    // Field reaches LANG_COUNT only when no cell broke off the loop, so malformed rows are dropped
    // whole, as are rows without a Dutch key.
    if (Field == LANG_COUNT && !Row[0].empty()) Rows.push_back(std::move(Row));
  }
  return Rows;
}

// TrIndex: row numbers ordered by the Dutch key's bytes, for an exact binary search.
struct TTrIndex {
  // Held by reference: the rows must outlive the index and keep their order, since Order stores
  // positions in them.
  const std::vector<TTrRow>& Rows;
  std::vector<uint32_t> Order;
  explicit TTrIndex(const std::vector<TTrRow>& R) : Rows(R) {
    Order.resize(Rows.size());
    for (uint32_t I = 0; I < Order.size(); ++I) Order[I] = I;
    // Stable, so rows with the same key keep their table order and Find returns the first of them.
    std::stable_sort(Order.begin(), Order.end(), [&](uint32_t A, uint32_t B) { return Rows[A][0] < Rows[B][0]; });
  }
  const TTrRow* Find(const std::string& Key) const {
    const auto It = std::lower_bound(Order.begin(), Order.end(), Key,
                                     [&](uint32_t Row, const std::string& K) { return Rows[Row][0] < K; });
    // lower_bound gives the first row not below Key, which may be a different key, hence the test
    // for equality.
    return It != Order.end() && Rows[*It][0] == Key ? &Rows[*It] : nullptr;
  }
};

// Built on first use; thread-safe, since workers translate their status texts too.
const TTrIndex& TrIndex() {
  static const TTrIndex Index(TrText());
  return Index;
}

// Empty both without a database and without a setting; InitLanguage checks MailDB itself to tell
// the two apart.
std::string StoredLanguage() { return MailDB ? MailDB->GetSetting(SettingKey, "") : std::string(); }

void (*LclInstaller)() = nullptr;

// Qt, like the widget library the program was designed on, ships its texts in English; these rows
// replace the ones the user meets in every dialog.
const char* const LCL_TEXT[LCL_COUNT][LANG_COUNT] = {
    {"&Ja", "&Oui", "&Yes", "&Ja"},
    {"&Nee", "&Non", "&No", "&Nein"},
    {"&OK", "&OK", "&OK", "&OK"},
    {"Annuleren", "Annuler", "Cancel", "Abbrechen"},
    {"Afbreken", "Abandonner", "Abort", "Abbrechen"},
    {"&Opnieuw", "&Réessayer", "&Retry", "&Wiederholen"},
    {"&Negeren", "&Ignorer", "&Ignore", "&Ignorieren"},
    {"&Alles", "&Tout", "&All", "&Alle"},
    {"Nee op a&lles", "Non à &tout", "No to all", "Nein für &alle"},
    {"Ja op &alles", "Oui à t&out", "Yes to &all", "Ja für a&lle"},
    {"&Help", "&Aide", "&Help", "&Hilfe"},
    {"&Sluiten", "&Fermer", "&Close", "&Schließen"},
    {"Waarschuwing", "Avertissement", "Warning", "Warnung"},
    {"Fout", "Erreur", "Error", "Fehler"},
    {"Informatie", "Information", "Information", "Information"},
    {"Bevestiging", "Confirmation", "Confirmation", "Bestätigung"},
    {"Tovan Mail", "Tovan Mail", "Tovan Mail", "Tovan Mail"},
};

}  // namespace

// Must match LCL_TEXT row for row, because LclText uses the position found here as the row there.
const char* const LCL_KEYS[LCL_COUNT] = {
    "rsmbyes",     "rsmbno",    "rsmbok",          "rsmbcancel",       "rsmbabort", "rsmbretry",
    "rsmbignore",  "rsmball",   "rsmbnotoall",     "rsmbyestoall",     "rsmbhelp",  "rsmbclose",
    "rsmtwarning", "rsmterror", "rsmtinformation", "rsmtconfirmation", "rsmtcustom"};

const std::vector<TTrRow>& TrText() {
  static const std::vector<TTrRow> Rows = ParseTable();
  return Rows;
}

std::string TRIn(int32_t Lang, const std::string& S) {
  // Dutch and indexes out of range return before the table is touched, so they never cause it to
  // be built.
  if (Lang <= LANG_NL || Lang >= LANG_COUNT || S.empty()) return S;
  const TTrRow* Row = TrIndex().Find(S);
  // An empty cell counts as untranslated and leaves the Dutch text in place.
  if (!Row || (*Row)[Lang].empty()) return S;
  return (*Row)[Lang];
}

std::string TR(const std::string& S) { return TRIn(CurLangIdx, S); }

std::string LangCode() {
  return CurLangIdx >= 0 && CurLangIdx < LANG_COUNT ? LangCodes[CurLangIdx] : LangCodes[LANG_NL];
}

int32_t CodeToIdx(const std::string& C) {
  std::string Code = LowerAscii(Trim(C));
  static const char* const InstallerNames[LANG_COUNT] = {"dutch", "french", "english", "german"};
  // An installer name is first turned into its code, which the second loop then finds: "german"
  // becomes "de" and gives 3.
  for (int32_t I = 0; I < LANG_COUNT; ++I)
    if (Code == InstallerNames[I]) Code = LangCodes[I];
  for (int32_t I = 0; I < LANG_COUNT; ++I)
    if (Code == LangCodes[I]) return I;
  return -1;
}

int32_t SystemLangIdx() {
  const std::string Lang = LocaleUiLanguage();
  if (Lang == "de") return LANG_DE;
  if (Lang == "fr") return LANG_FR;
  if (Lang == "nl") return LANG_NL;
  return LANG_EN;
}

int32_t InstallerLangIdx() {
  const TIniFile Reg(AppRegistryFile());
  int32_t Idx = -1;
  if (Reg.ValueExists(LangRegistrySection, RegUiLang))
    Idx = CodeToIdx(Reg.ReadString(LangRegistrySection, RegUiLang, ""));
  // Also tried when "UiLang" exists but holds no known language.
  if (Idx == -1 && Reg.ValueExists(LangRegistrySection, RegLanguage))
    Idx = CodeToIdx(Reg.ReadString(LangRegistrySection, RegLanguage, ""));
  return Idx;
}

void PreInitLanguage() {
  const int32_t Idx = InstallerLangIdx();
  CurLangIdx = Idx >= 0 ? Idx : SystemLangIdx();
  (void)TrIndex();
  // Comes after CurLangIdx is set, because LclText picks its column by it.
  TranslateLcl();
}

void InitLanguage() {
  const std::string Stored = StoredLanguage();
  int32_t Idx = MailDB ? CodeToIdx(Stored) : -1;
  // Each source is asked only when the one before gave -1. SystemLangIdx always gives a valid
  // index, so Idx can be used on LangCodes below. A stored text that is not recognised also falls
  // through to here, but is not overwritten, since only a blank setting is filled in.
  if (Idx == -1) Idx = InstallerLangIdx();
  if (Idx == -1) Idx = SystemLangIdx();
  CurLangIdx = Idx;
  // The first start fixes its choice, so a later change of locale does not switch the language.
  if (MailDB && Trim(Stored).empty()) MailDB->SetSetting(SettingKey, LangCodes[Idx]);
  (void)TrIndex();
  TranslateLcl();
}

bool SaveLanguage(int32_t Idx) {
  // An index out of range writes nothing and is not reported as a failure.
  if (Idx < 0 || Idx >= LANG_COUNT) return true;
  // Written to both places because they are read at different moments: PreInitLanguage has only
  // the registry file, while InitLanguage prefers the setting. The result tells only about the
  // file.
  if (MailDB) MailDB->SetSetting(SettingKey, LangCodes[Idx]);
  TIniFile Reg(AppRegistryFile());
  Reg.WriteString(LangRegistrySection, RegUiLang, LangCodes[Idx]);
  return Reg.UpdateFile();
}

std::string LclText(const std::string& Key) {
  // Only the part after the last dot counts, in lower case: "Unit.rsMbYes" becomes "rsmbyes", the
  // first key, which gives "&Ja" in Dutch. A key without a dot is used whole.
  const std::string Name = LowerAscii(Key.substr(Key.rfind('.') == std::string::npos ? 0 : Key.rfind('.') + 1));
  const int32_t Lang = CurLangIdx >= 0 && CurLangIdx < LANG_COUNT ? CurLangIdx : LANG_NL;
  for (int32_t I = 0; I < LCL_COUNT; ++I)
    if (Name == LCL_KEYS[I]) return LCL_TEXT[I][Lang];
  return "";
}

void SetLclInstaller(void (*Installer)()) { LclInstaller = Installer; }

void TranslateLcl() {
  if (LclInstaller) LclInstaller();
}
