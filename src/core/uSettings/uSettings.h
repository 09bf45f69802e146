// uSettings.h — the user's preferences, one settings row each, and the named colour themes.
#pragma once
#include <cstdint>
#include <string>

#include "uTypes.h"

class TMailDB;

struct TThemeColors {
  TColor Background, Sidebar, Toolbar, ListBack, Hover, Selection, InputBack, Border, Text, SubText, Accent, Accent2,
      Unread, Danger, Success;
};

// Ordinals are stored in the settings rows: never reorder.
enum TPreviewPos : int32_t { ppRight, ppBottom, ppOff };
enum TListDensity : int32_t { ldCompact, ldNormal, ldComfortable };

class TAppSettings {
public:
  TAppSettings();  // every field at its default; reads nothing
  // Absent rows keep the field as it is; the theme's colours default to the stored theme's preset.
  void Load(TMailDB& DB);
  void Load();  // from MailDB
  // One row per key; the translation key goes to the keyring or its obfuscated form, never in clear.
  void Save(TMailDB& DB);
  void Save();

  std::string ThemeName;
  TThemeColors Colors;
  std::string FontName;
  int32_t FontSize;
  int32_t ListFontSize;
  std::string IconFontName;
  TPreviewPos PreviewPos;
  TListDensity Density;
  TListDensity SideDensity;
  bool ShowAvatars;
  bool ShowSnippet;
  bool GroupConversations;  // the message list shows one row per conversation
  bool ShowUnifiedInbox;
  bool RoundedButtons;
  bool PreferHtml;
  bool BlockRemoteImages;
  int32_t MarkReadSeconds;
  bool DarkPlainText;
  bool DarkHtml;
  std::string TreeState;
  bool ConfirmDelete;
  bool ShowFullHeaders;
  bool ComposeHtml;
  std::string ComposeFont;
  int32_t ComposeFontSize;
  TColor ComposeBack;
  TColor ComposeText;
  std::string ReplyPrefix;
  std::string ForwardPrefix;
  bool ReplyAbove;
  bool SignatureInReplies;
  bool ReadReceiptDefault;
  int32_t AutoSaveDraftSec;
  bool CollectContacts;
  int32_t TranslateProvider;
  std::string TranslateKey;
  int32_t TranslateFormality;
  bool TranslateSubject;
  int32_t TranslateLast;
  int32_t ReadTransLang;
  bool CheckOnStartup;
  int32_t CheckIntervalMin;
  int32_t MaxFirstSync;
  bool SyncFlags;
  bool SyncAllFolders;
  bool PushMail;  // IMAP Inboxes watched with IDLE, so new mail is fetched when it arrives
  bool NotifyNewMail;
  bool MinimizeToTray;
  int32_t TimeoutSec;
  bool EmptyTrashOnExit;
  bool StartMaximized;
  int32_t LastFolderID;
  int32_t SidebarWidth;
  int32_t ListWidth;
};

// The caption of PushMail's switch (a TR key).
constexpr const char* PushMailCaption = "Nieuwe mail direct melden (push)";

extern TAppSettings* Settings;  // the process's settings, from start-up to shutdown

// Rows that hold a secret ("tr.key"): kept in the keyring, else obfuscated; never in clear.
bool IsSecretSetting(const std::string& Key);
void WriteSecretSetting(TMailDB& DB, const std::string& Key, const std::string& Value);
std::string ReadSecretSetting(TMailDB& DB, const std::string& Key);

constexpr int ThemePresetCount = 18;
extern const char* const ThemePresetNames[ThemePresetCount];  // in the order the settings dialog lists them

// The named preset's colours (name without regard to case); an unknown name gives "Nachtblauw".
TThemeColors ThemePreset(const std::string& Name);

std::string ColorToHex(TColor C);                      // "#RRGGBB"
TColor HexToColor(const std::string& S, TColor Default);  // "#RRGGBB" in either case, else Default
TColor Blend(TColor A, TColor B, int32_t Pct);          // Pct percent of the way from A to B
TColor Lighter(TColor C, int32_t Amount);               // towards white; a negative amount towards black
