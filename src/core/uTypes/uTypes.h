// uTypes.h — the mail records and enumerations every unit shares, the folder-kind and
// label tables, and the formatting helpers of lists and the viewer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

using TDateTime = double;  // days since 1899-12-30, time as fraction, local time
using TColor = uint32_t;   // 0x00BBGGRR

constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor RGB(uint8_t R, uint8_t G, uint8_t B) {
  return TColor(R) | (TColor(G) << 8) | (TColor(B) << 16);
}

// Ordinals are stored in the database: never reorder.
enum TInProtocol : int32_t { ipIMAP, ipPOP3 };
enum TSecurity : int32_t { secNone, secSSL, secSTARTTLS };
enum TFolderKind : int32_t { fkNormal, fkInbox, fkSent, fkDrafts, fkTrash, fkSpam, fkArchive, fkOutbox };
enum TComposeMode : int32_t { cmNew, cmReply, cmReplyAll, cmForward, cmDraft };
enum TAuthKind : int32_t { akPassword, akOAuth };

// What an OAuth sign-in left: the access token with its end (Unix seconds) and the refresh token.
// Kept in the keyring only, never in a row of the store.
struct TOAuthTokens {
  std::string Access;
  std::string Refresh;
  int64_t Expires = 0;
};

constexpr int FolderKindCount = 8;

struct TAccount {
  int32_t ID = 0;
  std::string Name;
  std::string DisplayName;
  std::string Email;
  std::string ReplyTo;
  std::string Organization;
  TColor Color = 0;
  TInProtocol InProto = ipIMAP;
  std::string InHost;
  int32_t InPort = 0;
  TSecurity InSecurity = secNone;
  std::string InUser;
  std::string InPass;
  bool PopLeaveOnServer = false;
  std::string SmtpHost;
  int32_t SmtpPort = 0;
  TSecurity SmtpSecurity = secNone;
  bool SmtpAuth = false;
  std::string SmtpUser;
  std::string SmtpPass;
  std::string Signature;
  std::string SentFolder;
  std::string DraftsFolder;
  std::string TrashFolder;
  bool SaveSentOnServer = false;
  std::string SigImage;
  std::string SigImageName;
  std::string SigImageLink;
  bool Enabled = false;
  int32_t SortOrder = 0;
  // Password or OAuth sign-in, for the incoming and the outgoing server alike; with OAuth no
  // password is ever sent. OAuthProvider names the provider table's entry ("google", "microsoft").
  TAuthKind AuthKind = akPassword;
  std::string OAuthProvider;
  // Read from the keyring with the account and written there by SaveAccount; never in a row.
  TOAuthTokens OAuth;
  std::string KeyringStore;  // the store's keyring id, so a refreshed token can be kept from any thread
  // Why a stored password could not be read when the account was loaded (a keyring that does
  // not answer, another installation's key); empty when both were read. Never stored.
  std::string SecretError;
};
using TAccountArray = std::vector<TAccount>;

struct TFolderInfo {
  int32_t ID = 0;
  int32_t AccountID = 0;
  std::string Path;  // as the server spells it (modified UTF-7); "#..." for local-only folders
  std::string Name;  // last hierarchy segment, decoded
  TFolderKind Kind = fkNormal;
  std::string Delim;
  int32_t UnreadCount = 0;
  int32_t TotalCount = 0;
};
using TFolderArray = std::vector<TFolderInfo>;

struct TMsgSummary {
  int32_t ID = 0;
  int32_t AccountID = 0;
  int32_t FolderID = 0;
  std::string UID;  // empty: waits for its server UID; "L...": exists only locally
  std::string Subject;
  std::string FromName;
  std::string FromAddr;
  std::string ToList;
  TDateTime Date = 0;
  int64_t Size = 0;
  bool IsRead = false;
  bool IsFlagged = false;
  bool IsAnswered = false;
  bool IsForwarded = false;
  int32_t LabelIdx = 0;
  int32_t Priority = 3;
  bool HasAttach = false;
  std::string Snippet;
  bool IsNew = false;
};
using TMsgSummaryArray = std::vector<TMsgSummary>;
using PMsgSummary = TMsgSummary*;

// A flag set or cleared here that the server has not confirmed yet; UID is the message's in its folder.
struct TPendingFlag {
  int32_t MsgID = 0;
  std::string UID;
  std::string Flag;  // the IMAP name: "\\Seen", "\\Flagged", "\\Answered", "$Forwarded"
  bool Value = false;
  // Sent with UNCHANGEDSINCE this mod-sequence (0: without): where the change was decided.
  int64_t UnchangedSince = 0;
  // The server refused it (changed elsewhere since): it waits until the server's flags are read.
  bool Refused = false;
};
using TPendingFlags = std::vector<TPendingFlag>;

struct TAttachment {
  int32_t ID = 0;
  std::string FileName;
  std::string MimeType;
  std::string ContentID;
  std::string Data;
  // The raw message gives the bytes back through the parser, so a store keeps none of its own;
  // Data may then be empty (not decoded) and Size holds their length.
  bool InRaw = false;
  int64_t Size = 0;
};
using TAttachmentArray = std::vector<TAttachment>;

struct TMsgFull {
  TMsgSummary Summary;
  std::string MessageID;
  std::string InReplyTo;
  std::string References;
  std::string CcList;
  std::string BccList;
  std::string ReplyTo;
  std::string BodyText;
  std::string BodyHtml;
  TAttachmentArray Attachments;
};

struct TContact {
  int32_t ID = 0;
  std::string Name;
  std::string Email;
  int32_t UseCount = 0;
  TDateTime LastUsed = 0;
};
using TContactArray = std::vector<TContact>;

// Dutch source texts; shown through TR.
extern const char* const FolderKindNames[FolderKindCount];
extern const char* const FolderKindGlyph[FolderKindCount];

constexpr int LabelCount = 7;
extern const char* const LabelNames[LabelCount];

// S without leading and trailing blanks and control characters (bytes up to the space).
std::string Trim(const std::string& S);
// Text for a log line or a terminal: every control character (C0 and DEL) as a visible "\xNN",
// so a name from a server can neither break a line nor send an escape sequence.
std::string EscapeControls(const std::string& S);
// A name to show: control characters (C0, DEL, C1) and invalid UTF-8 become U+FFFD.
std::string CleanDisplayName(const std::string& S);

TColor LabelColor(int32_t Idx);
TColor AvatarColor(const std::string& Key);
std::string Initials(const std::string& Name, const std::string& Addr);
std::string HumanSize(int64_t Bytes);
std::string FriendlyDate(TDateTime D, bool Long);
// FriendlyDate as seen at the moment Now; FriendlyDate passes the current time.
std::string FriendlyDateAt(TDateTime D, bool Long, TDateTime Now);

// The user's number and date separators, read from the system locale once at start.
struct TFormatSettings {
  char DecimalSeparator = '.';
  char DateSeparator = '/';
};
extern TFormatSettings FormatSettings;
void LoadFormatSettingsFromLocale();

// Date-time arithmetic on TDateTime, local time.
struct TDateParts {
  int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, MilliSecond = 0;
};
TDateTime EncodeDateTime(const TDateParts& P);
TDateParts DecodeDateTime(TDateTime D);
int DayOfWeekIndex(TDateTime D);  // 0 = Sunday .. 6 = Saturday
TDateTime NowDateTime();
TDateTime UnixToDateTime(int64_t UnixSeconds);  // to local time
// The local zone's offset from UTC in minutes in force at D (summer or winter time of that date).
int32_t UtcOffsetMinutes(TDateTime D);
// "+hhmm" or "-hhmm" of UtcOffsetMinutes(D), as mail and IMAP dates write it.
std::string UtcOffsetText(TDateTime D);

// Fills "%d" and "%s" in Fmt with Args in order ("%%" is a percent sign); a missing argument leaves
// the placeholder as it is. For the program's own translated texts with numbers and names.
struct TFormatArg {
  std::string Text;
  TFormatArg(const std::string& S) : Text(S) {}
  TFormatArg(const char* S) : Text(S ? S : "") {}
  TFormatArg(int32_t V) : Text(std::to_string(V)) {}
  TFormatArg(int64_t V) : Text(std::to_string(V)) {}
};
std::string Format(const std::string& Fmt, const std::vector<TFormatArg>& Args);
