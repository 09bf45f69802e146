// Tests of the application settings: defaults, stored forms, theme presets and the colour helpers.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "TestSupport.h"
#include "uDB.h"
#include "uSettings.h"

namespace {

class SettingsStore : public ::testing::Test {
protected:
  void SetUp() override {
    unsetenv("DBUS_SESSION_BUS_ADDRESS");  // no keyring here: the key takes the obfuscated form
    DB = std::make_unique<TMailDB>(Dir.File("tovanmail.db"));
  }
  // Rows under "secret." are left out, so the count covers the plain settings alone.
  int64_t Rows() { return DB->Scalar("SELECT COUNT(*) FROM settings WHERE key NOT LIKE 'secret.%'", {}, 0); }
  // Dir is declared before DB and so destroyed after it: the database closes its file before the
  // directory object goes.
  TTempDir Dir;
  std::unique_ptr<TMailDB> DB;
};

// Reads fifteen TColor values in a row starting at Background, so Background has to stay the first
// of them and the others must follow without a gap. A change in the number of colours needs a
// change of the 15.
bool SameColors(const TThemeColors& A, const TThemeColors& B) {
  const TColor* X = &A.Background;
  const TColor* Y = &B.Background;
  for (int I = 0; I < 15; ++I)
    if (X[I] != Y[I]) return false;
  return true;
}

// Every field as text, so two settings objects compare as a whole.
std::string Dump(TMailDB& DB, TAppSettings& S) {
  // Saving comes first, so a call overwrites the rows in DB with the values of S. The sorted query
  // then makes the text independent of the order in which rows were written.
  S.Save(DB);
  std::string R;
  for (auto Q = DB.Open("SELECT key, value FROM settings WHERE key NOT LIKE 'secret.%' ORDER BY key"); !Q->Eof();
       Q->Next())
    R += Q->AsText(0) + "=" + Q->AsText(1) + "\n";
  return R;
}

}  // namespace

TEST_F(SettingsStore, EmptyStoreLoadsTheDefaults) {
  TAppSettings S;
  S.Load(*DB);
  // Loading must only read: defaults are not written back as rows.
  EXPECT_EQ(Rows(), 0);
  EXPECT_EQ(S.ThemeName, "Nachtblauw");
  EXPECT_TRUE(SameColors(S.Colors, ThemePreset("Nachtblauw")));
  EXPECT_EQ(S.FontName, "Segoe UI");
  EXPECT_EQ(S.IconFontName, "Segoe UI Symbol");
  EXPECT_EQ(S.PreviewPos, ppRight);
  EXPECT_EQ(S.Density, ldNormal);
  EXPECT_EQ(S.SideDensity, ldCompact);
  EXPECT_TRUE(S.ShowAvatars);
  EXPECT_FALSE(S.DarkHtml);
  EXPECT_EQ(S.MarkReadSeconds, 2);
  EXPECT_EQ(S.ComposeFontSize, 11);
  EXPECT_EQ(S.ComposeBack, RGB(250, 250, 252));
  EXPECT_EQ(S.ComposeText, RGB(30, 30, 36));
  EXPECT_EQ(S.ReplyPrefix, "Re: ");
  EXPECT_EQ(S.ForwardPrefix, "Fw: ");
  EXPECT_EQ(S.AutoSaveDraftSec, 60);
  EXPECT_EQ(S.TranslateKey, "");
  EXPECT_EQ(S.TranslateFormality, 1);
  EXPECT_EQ(S.ReadTransLang, 6);
  EXPECT_EQ(S.CheckIntervalMin, 10);
  EXPECT_EQ(S.MaxFirstSync, 200);
  EXPECT_EQ(S.TimeoutSec, 30);
  EXPECT_TRUE(S.StartMaximized);
  EXPECT_EQ(S.SidebarWidth, 250);
  EXPECT_EQ(S.ListWidth, 420);
  TAppSettings Fresh;
  // Covers the fields not named above. Each Dump saves a full set before it reads, so the two
  // calls may run in either order.
  EXPECT_EQ(Dump(*DB, S), Dump(*DB, Fresh));
}

TEST_F(SettingsStore, SaveWritesEverySixtyEightKeysInTheirStoredForms) {
  TAppSettings S;
  S.Save(*DB);
  // A setting that is added or dropped changes this number. Switches are stored as "1" or "0",
  // choices as their index and colours as "#RRGGBB".
  EXPECT_EQ(Rows(), 68);
  struct {
    const char* Key;
    const char* Value;
  } Cases[] = {{"theme", "Nachtblauw"}, {"c.background", "#282C3E"}, {"c.accent", "#FF9100"},
               {"ui.fontsize", "10"},   {"ui.preview", "0"},         {"ui.density", "1"},
               {"ui.avatars", "1"},     {"read.darkhtml2", "0"},     {"comp.back", "#FAFAFC"},
               {"tr.key", ""},          {"tr.readlang", "6"},        {"gen.listw", "420"},
               {"sync.push", "1"},      {"ui.conversations", "0"}};
  // The fallback "absent" tells a missing row from one that is present but empty, as "tr.key" is
  // here.
  for (const auto& C : Cases) EXPECT_EQ(DB->GetSetting(C.Key, "absent"), C.Value) << C.Key;
}

// Values differ from the defaults so that a field which is not saved or not loaded shows up. Some
// are at an edge, such as -1, 0 and the largest 32-bit integer.
TEST_F(SettingsStore, SaveThenLoadGivesEveryFieldBack) {
  TAppSettings S;
  S.ThemeName = "Licht";
  // The colours deliberately belong to another theme than ThemeName, with one changed by hand:
  // stored colours must win over the preset of the stored name.
  S.Colors = ThemePreset("Woud");
  S.Colors.Danger = RGB(1, 2, 3);
  S.FontName = "DejaVu Sans";
  S.FontSize = 12;
  S.ListFontSize = 9;
  S.IconFontName = "Noto Emoji";
  S.PreviewPos = ppOff;
  S.Density = ldComfortable;
  S.SideDensity = ldNormal;
  S.ShowAvatars = S.ShowSnippet = S.ShowUnifiedInbox = S.RoundedButtons = false;
  S.GroupConversations = true;
  S.PreferHtml = S.BlockRemoteImages = S.DarkPlainText = false;
  S.DarkHtml = S.ShowFullHeaders = true;
  S.ConfirmDelete = false;
  S.MarkReadSeconds = -1;
  S.TreeState = "1:0;2:1";
  S.ComposeHtml = false;
  S.ComposeFont = "Liberation Serif";
  S.ComposeFontSize = 14;
  S.ComposeBack = RGB(0, 0, 0);
  S.ComposeText = RGB(255, 255, 255);
  S.ReplyPrefix = "Antw: ";
  S.ForwardPrefix = "Dr: ";
  S.ReplyAbove = S.SignatureInReplies = S.CollectContacts = false;
  S.ReadReceiptDefault = true;
  S.AutoSaveDraftSec = 0;
  S.TranslateProvider = 1;
  S.TranslateKey = "deepl-sleutel-123:fx";
  S.TranslateFormality = 2;
  S.TranslateSubject = false;
  S.TranslateLast = 3;
  S.ReadTransLang = 0;
  S.CheckOnStartup = S.SyncFlags = S.NotifyNewMail = false;
  S.SyncAllFolders = S.MinimizeToTray = S.EmptyTrashOnExit = true;
  S.PushMail = false;
  S.StartMaximized = false;
  S.CheckIntervalMin = 1;
  S.MaxFirstSync = 0;
  S.TimeoutSec = 120;
  S.LastFolderID = -2;
  S.SidebarWidth = 1;
  S.ListWidth = 2147483647;
  // This call also does the save that the Load below reads.
  const std::string Saved = Dump(*DB, S);
  TAppSettings L;
  L.Load(*DB);
  EXPECT_EQ(L.TranslateKey, S.TranslateKey);
  EXPECT_TRUE(SameColors(L.Colors, S.Colors));
  EXPECT_EQ(Dump(*DB, L), Saved);
  // The key is kept obfuscated, in the row and in the file.
  EXPECT_EQ(DB->GetSetting("tr.key", ""), ObfuscatePwd(S.TranslateKey));
  // In SQLite's write-ahead mode recent changes sit in the "-wal" file until a checkpoint, so
  // looking in the main file alone could miss the key.
  for (const char* Suffix : {"", "-wal"})
    EXPECT_EQ(ReadFile(DB->FileName() + Suffix).find("deepl-sleutel"), std::string::npos) << Suffix;
}

// The preset named by the theme row is the base, and colour rows are laid over it one by one.
// Falling back to the default theme here would give dark colours under a light name.
TEST_F(SettingsStore, LightThemeWithoutColourRowsLoadsTheLightColours) {
  DB->SetSetting("theme", "Licht");
  DB->SetSetting("c.accent", "#010203");
  TAppSettings S;
  S.Load(*DB);
  TThemeColors Want = ThemePreset("Licht");
  Want.Accent = RGB(1, 2, 3);
  EXPECT_TRUE(SameColors(S.Colors, Want));
}

// A value that cannot be read leaves that one field at its default. The last two rows are well
// formed in spite of their looks: blanks around a colour are ignored, its digits may be in either
// case, and "+300" is a number. "99999999999" does not fit in 32 bits, so the interval stays 10.
TEST_F(SettingsStore, MalformedRowsKeepTheirDefaults) {
  struct {
    const char* Key;
    const char* Value;
  } Rows[] = {{"c.background", "#12345"},  {"c.sidebar", "#GG0000"},  {"c.toolbar", "123456"},
              {"c.listback", "#1234567"}, {"ui.fontsize", "12px"},    {"ui.listfontsize", ""},
              {"sync.interval", "99999999999"}, {"ui.avatars", "true"}, {"ui.snippet", "yes"},
              {"read.darkhtml2", "1"},    {"c.hover", " #0a0B0c "}, {"gen.sidebarw", "+300"}};
  for (const auto& R : Rows) DB->SetSetting(R.Key, R.Value);
  TAppSettings S;
  S.Load(*DB);
  const TThemeColors Dark = ThemePreset("Nachtblauw");
  EXPECT_EQ(S.Colors.Background, Dark.Background);
  EXPECT_EQ(S.Colors.Sidebar, Dark.Sidebar);
  EXPECT_EQ(S.Colors.Toolbar, Dark.Toolbar);
  EXPECT_EQ(S.Colors.ListBack, Dark.ListBack);
  EXPECT_EQ(S.Colors.Hover, RGB(10, 11, 12));
  EXPECT_EQ(S.FontSize, 10);
  EXPECT_EQ(S.ListFontSize, 10);
  EXPECT_EQ(S.CheckIntervalMin, 10);
  // Switches do not fall back like numbers do: "true" and "yes" turn off settings that are on by
  // default.
  EXPECT_FALSE(S.ShowAvatars);  // only "1" is true
  EXPECT_FALSE(S.ShowSnippet);
  EXPECT_TRUE(S.DarkHtml);
  EXPECT_EQ(S.SidebarWidth, 300);
}

// An index out of range moves to the nearest valid one and not to the default: 7 for the preview
// gives ppOff, where the default is ppRight, and -1 for the density gives ldCompact instead of
// ldNormal.
TEST_F(SettingsStore, IndexesFromDamagedRowsAreHeldToTheirTables) {
  struct {
    const char* Key;
    const char* Value;
  } Rows[] = {{"ui.preview", "7"},   {"ui.density", "-1"}, {"ui.sidedensity", "3"}, {"tr.provider", "2"},
              {"tr.last", "-5"},     {"tr.readlang", "7"}};
  for (const auto& R : Rows) DB->SetSetting(R.Key, R.Value);
  TAppSettings S;
  S.Load(*DB);
  EXPECT_EQ(S.PreviewPos, ppOff);
  EXPECT_EQ(S.Density, ldCompact);
  EXPECT_EQ(S.SideDensity, ldComfortable);
  EXPECT_EQ(S.TranslateProvider, 1);
  EXPECT_EQ(S.TranslateLast, 0);
  EXPECT_EQ(S.ReadTransLang, 6);
}

// Lookup ignores case, and an unknown or empty name gives the "Nachtblauw" colours, so callers
// always get a full set.
TEST(ThemePresets, NamesOrderAndLookup) {
  EXPECT_STREQ(ThemePresetNames[0], "Nachtblauw");
  EXPECT_STREQ(ThemePresetNames[7], "Tovan Mail");
  EXPECT_STREQ(ThemePresetNames[ThemePresetCount - 1], "Licht");
  EXPECT_EQ(ThemePreset("licht").Background, RGB(250, 251, 253));
  EXPECT_EQ(ThemePreset("LICHT").Success, RGB(30, 150, 90));
  EXPECT_TRUE(SameColors(ThemePreset("Onbekend"), ThemePreset("Nachtblauw")));
  EXPECT_TRUE(SameColors(ThemePreset(""), ThemePreset("Nachtblauw")));
  // Presets that leave colours undefined carry the "Nachtblauw" values.
  EXPECT_EQ(ThemePreset("Grafiet").Text, ThemePreset("Nachtblauw").Text);
  EXPECT_EQ(ThemePreset("Espresso").Danger, RGB(239, 83, 80));
  EXPECT_EQ(ThemePreset("Espresso").Text, RGB(240, 230, 220));
  EXPECT_EQ(ThemePreset("Kobalt").Accent, RGB(255, 214, 0));
  EXPECT_EQ(ThemePreset("Noorderlicht").Accent2, RGB(167, 139, 250));
  // Compares each pair once. A preset that was listed but not defined would come back as
  // "Nachtblauw" and fail here.
  for (int I = 0; I < ThemePresetCount; ++I)
    for (int J = I + 1; J < ThemePresetCount; ++J)
      EXPECT_FALSE(SameColors(ThemePreset(ThemePresetNames[I]), ThemePreset(ThemePresetNames[J])))
          << ThemePresetNames[I] << " " << ThemePresetNames[J];
}

TEST(ColorHelpers, HexForms) {
  EXPECT_EQ(ColorToHex(RGB(255, 145, 0)), "#FF9100");
  EXPECT_EQ(ColorToHex(RGB(1, 2, 3)), "#010203");
  EXPECT_EQ(HexToColor("#ff9100", 0), RGB(255, 145, 0));
  EXPECT_EQ(HexToColor("#FF9100", 0), RGB(255, 145, 0));
  // Only "#" with exactly six hex digits is accepted; anything else returns the fallback. The
  // blank and the minus sign are tested because common number parsers let some of these through.
  for (const char* Bad : {"", "#", "#FF910", "#FF91000", "FF9100#", "#FF 100", "#FF91G0", "#-F9100"})
    EXPECT_EQ(HexToColor(Bad, 42), 42u) << Bad;
}

// Positive percentages move towards white and negative ones towards black, held to 100 either way.
TEST(ColorHelpers, BlendAndLighter) {
  const TColor C = RGB(100, 50, 200);
  EXPECT_EQ(Lighter(C, 0), C);
  EXPECT_EQ(Lighter(C, 100), RGB(255, 255, 255));
  EXPECT_EQ(Lighter(C, -100), RGB(0, 0, 0));
  EXPECT_EQ(Lighter(C, 1000), RGB(255, 255, 255));
  // Written as a subtraction because 2147483648 does not fit in an int. The lowest int has no
  // positive counterpart, so the limit must be applied before the sign is turned.
  EXPECT_EQ(Lighter(C, -2147483647 - 1), RGB(0, 0, 0));
  EXPECT_EQ(Blend(RGB(0, 0, 0), RGB(255, 255, 255), 50), RGB(127, 127, 127));
  // Each channel is cut off, not rounded: 20 + 20 * 33 / 100 is 26.6 and gives 26, and 30 + 30 *
  // 33 / 100 is 39.9 and gives 39.
  EXPECT_EQ(Blend(RGB(10, 20, 30), RGB(20, 40, 60), 33), RGB(13, 26, 39));
  EXPECT_EQ(Lighter(C, -20), RGB(80, 40, 160));
}
