// The translation table as shipped, the lookup, and the start-up choice of the language.
#include "uLang.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "TestSupport.h"
#include "platform/sys/Folders.h"
#include "platform/sys/IniFile.h"
#include "uDB.h"
#include "LangGuard.h"

namespace {

std::string TablePath() { return SourceDir() + "/assets/lang/translations.tsv"; }

// Keeps empty parts, so "a", two tabs and "b" give three cells with an empty one in the middle,
// and an empty text gives one empty part. The table test depends on this: a cell left blank still
// counts as a cell and is then reported as empty.
std::vector<std::string> SplitOn(const std::string& S, char Sep) {
  std::vector<std::string> R;
  size_t Start = 0;
  for (;;) {
    const size_t P = S.find(Sep, Start);
    R.push_back(S.substr(Start, P == std::string::npos ? std::string::npos : P - Start));
    if (P == std::string::npos) return R;
    Start = P + 1;
  }
}

// Collects each % with the character after it, in order. Comparing two results therefore demands
// the same placeholders in the same sequence. A lone % as the last character yields nothing,
// because the loop stops one short of the end.
std::vector<std::string> Placeholders(const std::string& S) {
  std::vector<std::string> R;
  for (size_t I = 0; I + 1 < S.size(); ++I)
    if (S[I] == '%') {
      R.push_back(S.substr(I, 2));
      // Steps over the second character of the pair, so "%%s" counts as "%%" alone and its second
      // % does not start a "%s".
      ++I;
    }
  return R;
}

std::string LeadingBlanks(const std::string& S) { return S.substr(0, S.find_first_not_of(' ')); }
std::string TrailingBlanks(const std::string& S) {
  const size_t P = S.find_last_not_of(' ');
  // A text of blanks only counts as trailing in full, just as LeadingBlanks returns it in full.
  return P == std::string::npos ? S : S.substr(P + 1);
}

// The language the test sets, put back afterwards.
// A store for the length of a test, as MailDB.
struct TStoreGuard {
  // Declared before the constructor opens the store in it. The destructor body deletes the store
  // before this folder goes, so the database file is closed while its folder still exists.
  TTempDir Dir;
  TStoreGuard() { MailDB = new TMailDB(Dir.File("tovanmail.db")); }
  ~TStoreGuard() {
    delete MailDB;
    MailDB = nullptr;
  }
};

// A fresh registry file and a locale, so the choice depends only on what the test sets.
struct TCleanStart {
  // Must stay the first member: members are built in the order of declaration and Config takes its
  // path from here. They are undone in reverse, so the environment is put back before the folder
  // goes.
  TTempDir Dir;
  TEnvGuard Config{"XDG_CONFIG_HOME", Dir.Path()};
  // The third argument asks for the variable to be unset, which is not the same as set to an empty
  // text. Without these three guards the language of the machine running the tests would leak into
  // the result.
  TEnvGuard Language{"LANGUAGE", "", true};
  TEnvGuard Messages{"LC_MESSAGES", "", true};
  TEnvGuard Lang{"LANG", "", true};
  TEnvGuard All;
  explicit TCleanStart(const std::string& Locale) : All("LC_ALL", Locale) {}
  void WriteRegistry(const std::string& Key, const std::string& Value) {
    // Opened anew on each call, and the keys written earlier stay. The registry test builds on
    // that when it adds UiLang beside Language.
    TIniFile Reg(AppRegistryFile());
    Reg.WriteString(LangRegistrySection, Key, Value);
    // A failed ASSERT returns from this helper only; the calling test is marked as failed but
    // carries on.
    ASSERT_TRUE(Reg.UpdateFile());
  }
  std::string Registry(const std::string& Key) {
    // The default makes a missing key tell itself apart from one that holds an empty value.
    return TIniFile(AppRegistryFile()).ReadString(LangRegistrySection, Key, "<none>");
  }
};

}  // namespace

TEST(LangTable, FileHasFourFilledCellsPerRowInByteOrderWithoutDuplicates) {
  const std::string Text = ReadFile(TablePath());
  // Stops the test here on an empty file, since back() on an empty string is undefined.
  ASSERT_FALSE(Text.empty()) << TablePath();
  EXPECT_EQ(Text.back(), '\n');
  EXPECT_EQ(Text.find('\r'), std::string::npos) << "rows end with LF only";
  // The final line end is cut off first; otherwise SplitOn would add an empty last row, which
  // would fail the check for four cells.
  std::vector<std::string> Lines = SplitOn(Text.substr(0, Text.size() - 1), '\n');
  std::set<std::string> Seen;
  std::string Prev;
  for (size_t I = 0; I < Lines.size(); ++I) {
    const auto Cells = SplitOn(Lines[I], '\t');
    ASSERT_EQ(Cells.size(), 4u) << "row " << I + 1 << ": " << Lines[I];
    for (const auto& C : Cells) EXPECT_FALSE(C.empty()) << "row " << I + 1 << ": " << Lines[I];
    // The set finds a repeated key even when the two rows are far apart, which the comparison with
    // the previous row alone would report only as wrong order.
    EXPECT_TRUE(Seen.insert(Cells[0]).second) << "duplicate key: " << Cells[0];
    if (I > 0) {
      // std::string compares bytes as unsigned values, so capitals come before small letters and
      // accented UTF-8 letters after both. Sorting the file by the rules of a locale would fail
      // here.
      EXPECT_LT(Prev, Cells[0]) << "out of byte order: " << Cells[0];
    }
    Prev = Cells[0];
  }
  // Every text the interface needs: the program's own plus those the dialogs quote.
  EXPECT_GE(Lines.size(), 661u);
  // The program carries exactly this file.
  ASSERT_EQ(TrText().size(), Lines.size());
  // Compares the key column row by row. The ASSERT on the sizes keeps the index valid in both
  // lists.
  for (size_t I = 0; I < Lines.size(); ++I) EXPECT_EQ(TrText()[I][0], SplitOn(Lines[I], '\t')[0]);
}

TEST(LangTable, EveryCellKeepsTheKeysPlaceholdersAndEdgeSpaces) {
  for (const auto& Row : TrText())
    for (int32_t L = 1; L < LANG_COUNT; ++L) {
      // Column 0 is the Dutch key and the yardstick, so the loop starts at language 1. A
      // translation with its placeholders in another order fails as well.
      EXPECT_EQ(Placeholders(Row[L]), Placeholders(Row[0])) << LangCodes[L] << ": " << Row[0] << " -> " << Row[L];
      EXPECT_EQ(LeadingBlanks(Row[L]), LeadingBlanks(Row[0])) << LangCodes[L] << ": [" << Row[L] << "]";
      EXPECT_EQ(TrailingBlanks(Row[L]), TrailingBlanks(Row[0])) << LangCodes[L] << ": [" << Row[L] << "]";
    }
}

// A Dutch text the code hands to TR without a row would stay Dutch in every language.
TEST(LangTable, EveryTextTheCodeTranslatesHasARow) {
  std::set<std::string> Keys;
  for (const auto& Row : TrText()) Keys.insert(Row[0]);
  // Matches TR( and TRIn( with a single string literal as the text, and captures what stands
  // between the quotes: TRIn(LANG_FR, "Map") gives Map. A language argument with a comma or
  // parenthesis in it is not matched, nor is a text built from variables or from several literals.
  // The raw string needs its own delimiter because the pattern contains a parenthesis followed by
  // a quote.
  const std::regex Call(R"re(\bTR(?:In\s*\([^,()]*,|\()\s*"((?:[^"\\]|\\.)*)"\s*\))re");
  size_t Found = 0;
  std::vector<std::string> Missing;
  for (const char* Top : {"src", "platform", "cli", "TovanMail.cpp", "TovanMailCli.cpp"}) {
    const std::filesystem::path Root = std::filesystem::path(SourceDir()) / Top;
    // The list mixes folders and single files; an entry that does not exist is passed over.
    if (!std::filesystem::exists(Root)) continue;
    std::vector<std::filesystem::path> Files;
    if (std::filesystem::is_regular_file(Root))
      Files.push_back(Root);
    else
      for (const auto& E : std::filesystem::recursive_directory_iterator(Root))
        if (E.is_regular_file() && (E.path().extension() == ".cpp" || E.path().extension() == ".h"))
          Files.push_back(E.path());
    for (const auto& F : Files) {
      const std::string Code = ReadFile(F.string());
      for (auto It = std::sregex_iterator(Code.begin(), Code.end(), Call); It != std::sregex_iterator(); ++It) {
        std::string Text;
        const std::string Lit = (*It)[1];
        for (size_t I = 0; I < Lit.size(); ++I) {
          // Turns the source spelling into the text the program sees at run time, as the keys hold
          // that form: backslash and n become a line feed, a backslash and a quote become the
          // quote. Other escaped characters stand for themselves.
          if (Lit[I] == '\\' && I + 1 < Lit.size()) {
            const char E = Lit[++I];
            Text += E == 'n' ? '\n' : E == 't' ? '\t' : E;
          } else {
            Text += Lit[I];
          }
        }
        ++Found;
        if (!Keys.count(Text)) Missing.push_back(F.filename().string() + ": " + Text);
      }
    }
  }
  // Without this floor a wrong source folder would find no calls, hence no missing rows, and the
  // test would pass without checking anything.
  EXPECT_GE(Found, 3u) << "the scan found the program's TR calls";
  for (const auto& M : Missing) ADD_FAILURE() << "no row for " << M;
}

TEST(TR, TellingRowsInEveryLanguage) {
  struct {
    const char* Nl;
    const char* Fr;
    const char* En;
    const char* De;
  } Cases[] = {
      {"     Cc: ", "     Cc : ", "     Cc: ", "     Cc: "},
      {" schreef ", " a écrit ", " wrote ", " schrieb "},
      {" mislukt", " a échoué", " failed", " fehlgeschlagen"},
      {"Gisteren", "Hier", "Yesterday", "Gestern"},
      {"Postvak IN", "Boîte de réception", "Inbox", "Posteingang"},
      {"Verzonden", "Envoyés", "Sent", "Gesendet"},
      {"Prullenbak", "Corbeille", "Trash", "Papierkorb"},
      {"Map", "Dossier", "Folder", "Ordner"},
      {"Geen", "Aucun", "None", "Keine"},
      {"Rood", "Rouge", "Red", "Rot"},
      {"Opslaan", "Enregistrer", "Save", "Speichern"},
      {"Annuleren", "Annuler", "Cancel", "Abbrechen"},
      {"Verwijderen", "Supprimer", "Delete", "Löschen"},
      {"ma", "lun", "Mon", "Mo"},
      {"zo", "dim", "Sun", "So"},
      {"Geen resultaten voor \"", "Aucun résultat pour \"", "No results for \"", "Keine Ergebnisse für \""},
  };
  for (const auto& C : Cases) {
    // The Dutch text is the key itself, so Dutch must return it unchanged.
    EXPECT_EQ(TRIn(LANG_NL, C.Nl), C.Nl);
    EXPECT_EQ(TRIn(LANG_FR, C.Nl), C.Fr);
    EXPECT_EQ(TRIn(LANG_EN, C.Nl), C.En);
    EXPECT_EQ(TRIn(LANG_DE, C.Nl), C.De);
  }
  // TR takes no language but uses the current one, which this guard sets for the rest of the test.
  const TLangGuard En(LANG_EN);
  EXPECT_EQ(TR("Gisteren"), "Yesterday");
  EXPECT_EQ(LangCode(), "en");
}

TEST(TR, OnlyAnExactKeyIsTranslated) {
  // Runs from one below the first language to one past the last, so both invalid neighbours are
  // covered too.
  for (int32_t L = -1; L <= LANG_COUNT; ++L) {
    EXPECT_EQ(TRIn(L, "Dit is geen sleutel"), "Dit is geen sleutel") << L;
    EXPECT_EQ(TRIn(L, "gisteren"), "gisteren") << L;    // another letter case
    EXPECT_EQ(TRIn(L, "Gisteren "), "Gisteren ") << L;  // a trailing blank more
    EXPECT_EQ(TRIn(L, ""), "") << L;
  }
  // This key does have a row, so it is the invalid language that makes the lookup return the key.
  EXPECT_EQ(TRIn(-1, "Gisteren"), "Gisteren");
  EXPECT_EQ(TRIn(LANG_COUNT, "Gisteren"), "Gisteren");
}

TEST(Lang, CodeToIdxTakesCodesAndInstallerNames) {
  struct {
    const char* Code;
    int32_t Want;
  } Cases[] = {{"nl", 0},     {"fr", 1},       {"en", 2},     {"de", 3}, {" DE ", 3}, {"En", 2},       {"dutch", 0},
               {"French", 1}, {" ENGLISH", 2}, {"german", 3}, {"", -1},  {"es", -1},  {"deutsch", -1}, {"nl_NL", -1}};
  // Blanks around the name and letter case are ignored, but the rest must match in full: " DE "
  // gives 3, while "nl_NL" and "deutsch" give -1.
  for (const auto& C : Cases) EXPECT_EQ(CodeToIdx(C.Code), C.Want) << C.Code;
}

TEST(Lang, SystemLanguageComesFromTheLocale) {
  struct {
    const char* LcAll;
    const char* Language;  // nullptr: not set
    int32_t Want;
  } Cases[] = {
      {"de_DE.UTF-8", nullptr, LANG_DE}, {"de_AT@euro", nullptr, LANG_DE}, {"fr_BE.UTF-8", nullptr, LANG_FR},
      {"nl_NL.UTF-8", nullptr, LANG_NL}, {"nl", nullptr, LANG_NL},         {"en_GB.UTF-8", nullptr, LANG_EN},
      {"pt_BR.UTF-8", nullptr, LANG_EN}, {"C", nullptr, LANG_EN},          {"C.UTF-8", "de", LANG_EN},
      {"en_US.UTF-8", "fr:en", LANG_FR}, {"", nullptr, LANG_EN},
  };
  for (const auto& C : Cases) {
    TCleanStart S(C.LcAll);
    // Lies on top of the unset LANGUAGE of S and is undone before it. The table shows the
    // priority: "fr:en" beats an English LC_ALL, but with C.UTF-8 the LANGUAGE value is ignored
    // and English results, as for a locale without a translation.
    TEnvGuard Language("LANGUAGE", C.Language ? C.Language : "", C.Language == nullptr);
    EXPECT_EQ(SystemLangIdx(), C.Want) << C.LcAll << " / " << (C.Language ? C.Language : "-");
  }
  TCleanStart S("");
  TEnvGuard Lang("LANG", "fr_FR.UTF-8");
  EXPECT_EQ(SystemLangIdx(), LANG_FR) << "LANG counts when LC_ALL and LC_MESSAGES are empty";
  TEnvGuard Messages("LC_MESSAGES", "de_DE.UTF-8");
  EXPECT_EQ(SystemLangIdx(), LANG_DE) << "LC_MESSAGES before LANG";
}

TEST(Lang, InstallerLanguageFromTheRegistryFile) {
  TCleanStart S("C");
  // -1 stands for no answer, which lets PreInitLanguage go on to the locale.
  EXPECT_EQ(InstallerLangIdx(), -1) << "no file";
  S.WriteRegistry("Language", "french");
  EXPECT_EQ(InstallerLangIdx(), LANG_FR) << "installer name when UiLang is missing";
  S.WriteRegistry("UiLang", "xx");
  EXPECT_EQ(InstallerLangIdx(), LANG_FR) << "an unknown UiLang falls back to Language";
  S.WriteRegistry("UiLang", "de");
  EXPECT_EQ(InstallerLangIdx(), LANG_DE) << "UiLang first";
}

TEST(Lang, PreInitChoosesRegistryThenLocale) {
  TLangGuard Keep(LANG_NL);
  TCleanStart S("de_DE.UTF-8");
  PreInitLanguage();
  EXPECT_EQ(CurLangIdx, LANG_DE);
  S.WriteRegistry("Language", "English");
  PreInitLanguage();
  EXPECT_EQ(CurLangIdx, LANG_EN);
}

TEST(Lang, FirstStartFixesTheLocalesLanguageInTheStore) {
  TLangGuard Keep(LANG_NL);
  TStoreGuard Store;
  {
    // The inner block ends this registry file and locale, so only the store carries the choice
    // over to the second start.
    TCleanStart S("de_DE.UTF-8");
    InitLanguage();
    EXPECT_EQ(CurLangIdx, LANG_DE);
    EXPECT_EQ(MailDB->GetSetting("ui.lang", ""), "de");
  }
  TCleanStart Later("fr_FR.UTF-8");
  // Registry and locale name two other languages, so German can come only from the store.
  Later.WriteRegistry("UiLang", "en");
  InitLanguage();
  EXPECT_EQ(CurLangIdx, LANG_DE) << "the stored choice wins over registry and locale";
  EXPECT_EQ(MailDB->GetSetting("ui.lang", ""), "de");
}

TEST(Lang, InitWithoutAStoreUsesTheRegistry) {
  TLangGuard Keep(LANG_NL);
  TCleanStart S("de_DE.UTF-8");
  // No store is opened in this test. French in the registry against a German locale shows which of
  // the two is used.
  S.WriteRegistry("UiLang", "fr");
  InitLanguage();
  EXPECT_EQ(CurLangIdx, LANG_FR);
}

TEST(Lang, SavedLanguageWaitsForTheNextStart) {
  TLangGuard Keep(LANG_NL);
  TStoreGuard Store;
  TCleanStart S("de_DE.UTF-8");
  InitLanguage();
  ASSERT_EQ(CurLangIdx, LANG_DE);
  EXPECT_TRUE(SaveLanguage(LANG_EN));
  EXPECT_EQ(CurLangIdx, LANG_DE) << "this run keeps its language";
  EXPECT_EQ(TR("Gisteren"), "Gestern");
  EXPECT_EQ(MailDB->GetSetting("ui.lang", ""), "en");
  // The choice goes to both places, because PreInitLanguage reads the registry file and
  // InitLanguage the store. Written to one only, the two steps of the next start could disagree.
  EXPECT_EQ(S.Registry("UiLang"), "en");
  EXPECT_TRUE(SaveLanguage(7));  // out of range: nothing written
  EXPECT_TRUE(SaveLanguage(-1));
  EXPECT_EQ(MailDB->GetSetting("ui.lang", ""), "en");
  // The next start: before the store opens from the registry file, then from the store.
  PreInitLanguage();
  EXPECT_EQ(CurLangIdx, LANG_EN);
  InitLanguage();
  EXPECT_EQ(CurLangIdx, LANG_EN);
  EXPECT_EQ(TR("Gisteren"), "Yesterday");
}

TEST(Lang, WidgetLibraryTextsInTheCurrentLanguage) {
  struct {
    int32_t Lang;
    const char* Key;
    const char* Want;
  } Cases[] = {
      {LANG_NL, "rsmbyes", "&Ja"},
      {LANG_FR, "rsmbyes", "&Oui"},
      {LANG_EN, "rsmbno", "&No"},
      {LANG_DE, "rsmbno", "&Nein"},
      {LANG_DE, "rsmbcancel", "Abbrechen"},
      {LANG_FR, "rsmbclose", "&Fermer"},
      {LANG_NL, "rsmtwarning", "Waarschuwing"},
      {LANG_DE, "rsmtconfirmation", "Bestätigung"},
      {LANG_DE, "lclstrconsts.rsMbYesToAll", "Ja für a&lle"},  // unit prefix and case do not matter
      {LANG_EN, "rsmbsomethingelse", ""},
      {LANG_EN, "", ""},
  };
  for (const auto& C : Cases) {
    // Lives for one case only, so each case starts from the language that was set before the loop.
    const TLangGuard L(C.Lang);
    EXPECT_EQ(LclText(C.Key), C.Want) << C.Key << " in " << LangCodes[C.Lang];
  }
  for (const char* Key : LCL_KEYS)
    for (int32_t L = 0; L < LANG_COUNT; ++L) {
      const TLangGuard G(L);
      // An empty text is also the answer for an unknown key, so this catches a listed key that
      // lacks a text in some language.
      EXPECT_FALSE(LclText(Key).empty()) << Key;
    }
}

namespace {
int InstallerCalls = 0;
void CountInstall() { ++InstallerCalls; }
}  // namespace

TEST(Lang, BothStartUpStepsInstallTheWidgetTexts) {
  TLangGuard Keep(LANG_NL);
  TCleanStart S("C");
  SetLclInstaller(&CountInstall);
  PreInitLanguage();
  InitLanguage();
  // With the installer removed, TranslateLcl must neither fail nor count. The expected 2 is one
  // call from PreInitLanguage and one from InitLanguage.
  SetLclInstaller(nullptr);
  TranslateLcl();
  EXPECT_EQ(InstallerCalls, 2);
}
