// uSettings.cpp — defaults, loading and saving of the application settings.
#include "uSettings.h"

#include <algorithm>
#include <charconv>

#include "uDB.h"
#include "uTranslate.h"

// Moves the application settings between a TAppSettings object and the rows of the mail database.
// One template, VisitFields, pairs row keys with fields; Load runs it with a TReader and Save with
// a TWriter, so both directions share one list. The theme name and its colours are handled before
// that list, since the colours take their defaults from the theme. The translation key takes a
// separate path through the secret functions. The Settings pointer starts out null and must be set
// before use.
TAppSettings* Settings = nullptr;

namespace {

const char* const TranslateKeyRow = "tr.key";

constexpr int32_t PreviewPosCount = 3, DensityCount = 3;

// The 15 colours with their keys, in field order.
const struct {
  const char* Key;
  // A pointer to member, so Load and Save can each handle the colours in one loop with
  // Colors.*C.Field.
  TColor TThemeColors::*Field;
} ColorRows[] = {
    {"c.background", &TThemeColors::Background}, {"c.sidebar", &TThemeColors::Sidebar},
    {"c.toolbar", &TThemeColors::Toolbar},       {"c.listback", &TThemeColors::ListBack},
    {"c.hover", &TThemeColors::Hover},           {"c.selection", &TThemeColors::Selection},
    {"c.inputback", &TThemeColors::InputBack},   {"c.border", &TThemeColors::Border},
    {"c.text", &TThemeColors::Text},             {"c.subtext", &TThemeColors::SubText},
    {"c.accent", &TThemeColors::Accent},         {"c.accent2", &TThemeColors::Accent2},
    {"c.unread", &TThemeColors::Unread},         {"c.danger", &TThemeColors::Danger},
    {"c.success", &TThemeColors::Success},
};

// Accepts only a string that is a number from end to end: "+12" gives 12, while "", "+" and "12px"
// give false, as does a value too large for 32 bits. The plus is skipped by hand because
// from_chars does not take one. For "12px" V has already been overwritten with 12 when false is
// returned, so callers must not use V after a failure.
bool ParseInt(const std::string& S, int32_t& V) {
  const char* B = S.data();
  const char* E = B + S.size();
  if (B != E && *B == '+') ++B;
  const auto R = std::from_chars(B, E, V);
  return B != E && R.ec == std::errc() && R.ptr == E;
}

// Reads each row with the field's current value as the default, so an absent row changes nothing.
class TReader {
public:
  explicit TReader(TMailDB& DB) : FDB(DB) {}
  void Text(const char* Key, std::string& V) { V = FDB.GetSetting(Key, V); }
  void Int(const char* Key, int32_t& V) {
    // Parsed into a local, so a damaged row leaves V at its current value.
    int32_t R;
    if (ParseInt(FDB.GetSetting(Key, std::to_string(V)), R)) V = R;
  }
  // A damaged row never indexes past a table: the value is held to [0, Count).
  void Index(const char* Key, int32_t& V, int32_t Count) {
    Int(Key, V);
    V = std::clamp(V, 0, Count - 1);
  }
  // Goes through an int32_t copy because Index needs a reference to one. The clamp runs before the
  // cast: a stored "7" for ui.preview, with a count of 3, becomes 2, which is ppOff.
  template <typename E>
  void Enum(const char* Key, E& V, int32_t Count) {
    int32_t I = V;
    Index(Key, I, Count);
    V = (E)I;
  }
  // Only the exact text "1" reads as true; a row holding anything else, "true" included, reads as
  // false.
  void Flag(const char* Key, bool& V) { V = FDB.GetSetting(Key, V ? "1" : "0") == "1"; }
  void Color(const char* Key, TColor& V) { V = HexToColor(FDB.GetSetting(Key, ColorToHex(V)), V); }
  void Secret(const char* Key, std::string& V) { V = ReadSecretSetting(FDB, Key); }

private:
  TMailDB& FDB;
};

// Mirrors TReader method for method, with the same names and parameters, so that VisitFields
// compiles against either. That is why values come in as non-const references although they are
// only read here.
class TWriter {
public:
  explicit TWriter(TMailDB& DB) : FDB(DB) {}
  void Text(const char* Key, std::string& V) { FDB.SetSetting(Key, V); }
  void Int(const char* Key, int32_t& V) { FDB.SetSetting(Key, std::to_string(V)); }
  // The count is ignored: range checks happen on reading, so an out-of-range value is written as
  // it is and clamped at the next Load.
  void Index(const char* Key, int32_t& V, int32_t) { Int(Key, V); }
  template <typename E>
  void Enum(const char* Key, E& V, int32_t) {
    FDB.SetSetting(Key, std::to_string((int32_t)V));
  }
  void Flag(const char* Key, bool& V) { FDB.SetSetting(Key, V ? "1" : "0"); }
  void Color(const char* Key, TColor& V) { FDB.SetSetting(Key, ColorToHex(V)); }
  void Secret(const char* Key, std::string& V) { WriteSecretSetting(FDB, Key, V); }

private:
  TMailDB& FDB;
};

// Every field after the theme and its colours, in the order of their rows.
template <typename TVisitor>
void VisitFields(TAppSettings& S, TVisitor& V) {
  // A field listed here is both loaded and saved; one left out is not stored at all. The visitor
  // method fixes the row's text format, so changing it for an existing key changes how rows
  // already stored are read.
  V.Text("ui.font", S.FontName);
  V.Int("ui.fontsize", S.FontSize);
  V.Int("ui.listfontsize", S.ListFontSize);
  V.Text("ui.iconfont", S.IconFontName);
  V.Enum("ui.preview", S.PreviewPos, PreviewPosCount);
  V.Enum("ui.density", S.Density, DensityCount);
  V.Enum("ui.sidedensity", S.SideDensity, DensityCount);
  V.Flag("ui.avatars", S.ShowAvatars);
  V.Flag("ui.snippet", S.ShowSnippet);
  V.Flag("ui.conversations", S.GroupConversations);
  V.Flag("ui.unified", S.ShowUnifiedInbox);
  V.Flag("ui.rounded", S.RoundedButtons);
  V.Flag("read.html", S.PreferHtml);
  V.Flag("read.blockimg", S.BlockRemoteImages);
  V.Int("read.marksec", S.MarkReadSeconds);
  V.Flag("read.darkplain", S.DarkPlainText);
  V.Flag("read.darkhtml2", S.DarkHtml);
  V.Text("ui.treestate", S.TreeState);
  V.Flag("read.confirmdel", S.ConfirmDelete);
  V.Flag("read.fullheaders", S.ShowFullHeaders);
  V.Flag("comp.html", S.ComposeHtml);
  V.Text("comp.font", S.ComposeFont);
  V.Int("comp.fontsize", S.ComposeFontSize);
  V.Color("comp.back", S.ComposeBack);
  V.Color("comp.text", S.ComposeText);
  V.Text("comp.replyprefix", S.ReplyPrefix);
  V.Text("comp.fwdprefix", S.ForwardPrefix);
  V.Flag("comp.replyabove", S.ReplyAbove);
  V.Flag("comp.sigreplies", S.SignatureInReplies);
  V.Flag("comp.receipt", S.ReadReceiptDefault);
  V.Int("comp.autosave", S.AutoSaveDraftSec);
  V.Flag("comp.collect", S.CollectContacts);
  // Index takes a count, not a highest value, so the + 1 keeps TP_DEEPL itself within the range.
  V.Index("tr.provider", S.TranslateProvider, TP_DEEPL + 1);
  V.Secret(TranslateKeyRow, S.TranslateKey);
  V.Int("tr.formality", S.TranslateFormality);
  V.Flag("tr.subject", S.TranslateSubject);
  V.Index("tr.last", S.TranslateLast, TRANS_LANG_COUNT);
  V.Index("tr.readlang", S.ReadTransLang, TRANS_LANG_COUNT);
  V.Flag("sync.startup", S.CheckOnStartup);
  V.Int("sync.interval", S.CheckIntervalMin);
  V.Int("sync.maxfirst", S.MaxFirstSync);
  V.Flag("sync.flags", S.SyncFlags);
  V.Flag("sync.allfolders", S.SyncAllFolders);
  V.Flag("sync.push", S.PushMail);
  V.Flag("sync.notify", S.NotifyNewMail);
  V.Flag("sync.tray", S.MinimizeToTray);
  V.Int("sync.timeout", S.TimeoutSec);
  V.Flag("gen.emptytrash", S.EmptyTrashOnExit);
  V.Flag("gen.maximized", S.StartMaximized);
  V.Int("gen.lastfolder", S.LastFolderID);
  V.Int("gen.sidebarw", S.SidebarWidth);
  V.Int("gen.listw", S.ListWidth);
}

}  // namespace

// The row's own key names its owner in the keyring.
bool IsSecretSetting(const std::string& Key) { return Key == TranslateKeyRow; }

// The secret goes to PutSecrets first, and what that returns for it is what the row stores, not
// Value itself. Release is reached only when both calls came back without an exception. During
// Save this scope is opened inside Save's own.
void WriteSecretSetting(TMailDB& DB, const std::string& Key, const std::string& Value) {
  TWriteScope Scope(DB);
  DB.SetSetting(Key, DB.PutSecrets(Key, {{Key, Value}})[0]);
  Scope.Release();
}

// The row's text is handed to GetSecret, which turns it back into the secret. Key is passed twice,
// as owner and as name, matching the write.
std::string ReadSecretSetting(TMailDB& DB, const std::string& Key) {
  return DB.GetSecret(Key, Key, DB.GetSetting(Key, ""));
}

// TreeState and TranslateKey are not listed and so start empty. ThemeName and Colors must name the
// same preset, or a fresh object would show colours that do not belong to its theme.
TAppSettings::TAppSettings()
    : ThemeName("Nachtblauw"),
      Colors(ThemePreset("Nachtblauw")),
      FontName("Segoe UI"),
      FontSize(10),
      ListFontSize(10),
      IconFontName("Segoe UI Symbol"),
      PreviewPos(ppRight),
      Density(ldNormal),
      SideDensity(ldCompact),
      ShowAvatars(true),
      ShowSnippet(true),
      GroupConversations(false),
      ShowUnifiedInbox(true),
      RoundedButtons(true),
      PreferHtml(true),
      BlockRemoteImages(true),
      MarkReadSeconds(2),
      DarkPlainText(true),
      DarkHtml(false),
      ConfirmDelete(true),
      ShowFullHeaders(false),
      ComposeHtml(true),
      ComposeFont("Segoe UI"),
      ComposeFontSize(11),
      ComposeBack(RGB(250, 250, 252)),
      ComposeText(RGB(30, 30, 36)),
      ReplyPrefix("Re: "),
      ForwardPrefix("Fw: "),
      ReplyAbove(true),
      SignatureInReplies(true),
      ReadReceiptDefault(false),
      AutoSaveDraftSec(60),
      CollectContacts(true),
      TranslateProvider(0),
      TranslateFormality(1),
      TranslateSubject(true),
      TranslateLast(0),
      ReadTransLang(6),
      CheckOnStartup(true),
      CheckIntervalMin(10),
      MaxFirstSync(200),
      SyncFlags(true),
      SyncAllFolders(false),
      PushMail(true),
      NotifyNewMail(true),
      MinimizeToTray(false),
      TimeoutSec(30),
      EmptyTrashOnExit(false),
      StartMaximized(true),
      LastFolderID(0),
      SidebarWidth(250),
      ListWidth(420) {}

void TAppSettings::Load(TMailDB& DB) {
  TReader R(DB);
  R.Text("theme", ThemeName);
  const TThemeColors Preset = ThemePreset(ThemeName);
  for (const auto& C : ColorRows) {
    // The preset goes in first because Color falls back on the field's current value. With theme
    // "Licht" and no c.accent row, the accent becomes RGB(14, 140, 160); without this line the
    // previous theme's accent would remain.
    Colors.*C.Field = Preset.*C.Field;
    R.Color(C.Key, Colors.*C.Field);
  }
  VisitFields(*this, R);
}

void TAppSettings::Save(TMailDB& DB) {
  TWriteScope Scope(DB);  // all rows or none; one commit at the end
  TWriter W(DB);
  W.Text("theme", ThemeName);
  // All colours are written, even those equal to the preset. After a save these rows win over the
  // preset, so changing only the "theme" row does not recolour anything at the next Load.
  for (const auto& C : ColorRows) W.Color(C.Key, Colors.*C.Field);
  VisitFields(*this, W);
  Scope.Release();
}

// MailDB is dereferenced unchecked, so the database must be open before either short form is
// called.
void TAppSettings::Load() { Load(*MailDB); }
void TAppSettings::Save() { Save(*MailDB); }
