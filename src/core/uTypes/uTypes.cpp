// uTypes.cpp — shared tables and the formatting helpers of lists and the viewer.
#include "uTypes.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "uLang.h"
#include "platform/sys/Locale.h"
#include "platform/sys/Utf8.h"

const char* const FolderKindNames[FolderKindCount] = {
    "Map", "Postvak IN", "Verzonden", "Concepten", "Prullenbak", "Ongewenst", "Archief", "Postvak UIT"};

// Same positions as FolderKindNames; a new kind needs an entry in both.
const char* const FolderKindGlyph[FolderKindCount] = {
    "\U0001F4C1", "\U0001F4E5", "\U0001F4E4", "\U0001F4DD",
    "\U0001F5D1", "\u26D4",     "\U0001F5C4", "\U0001F4EE"};

// Positions match the colours in LabelColor, with 0 for no label.
const char* const LabelNames[LabelCount] = {"Geen", "Rood", "Oranje", "Geel", "Groen", "Blauw", "Paars"};

// Shared by FormatOneDecimal and FriendlyDateAt, which use the separators held here at the time of
// the call.
TFormatSettings FormatSettings;

void LoadFormatSettingsFromLocale() {
  FormatSettings.DecimalSeparator = LocaleDecimalSeparator();
  FormatSettings.DateSeparator = LocaleDateSeparator();
}

TColor LabelColor(int32_t Idx) {
  static const TColor Colors[LabelCount] = {clNone,           RGB(239, 83, 80),  RGB(255, 152, 0), RGB(255, 214, 0),
                                            RGB(102, 187, 106), RGB(66, 165, 245), RGB(171, 71, 188)};
  // Index 0 and anything outside the table give clNone, so an unknown stored label does not read
  // past the array.
  if (Idx < 1 || Idx >= LabelCount) return clNone;
  return Colors[Idx];
}

TColor AvatarColor(const std::string& Key) {
  static const TColor Palette[12] = {RGB(239, 83, 80),  RGB(236, 64, 122), RGB(171, 71, 188),  RGB(126, 87, 194),
                                     RGB(92, 107, 192), RGB(66, 165, 245), RGB(38, 198, 218),  RGB(38, 166, 154),
                                     RGB(102, 187, 106), RGB(156, 204, 101), RGB(255, 167, 38), RGB(255, 112, 67)};
  // The hash depends on nothing but the bytes of Key, so a key keeps its colour between runs;
  // unsigned overflow simply wraps. An empty key gives 5381 % 12 = 5. Changing the palette's size
  // or order recolours existing keys.
  uint32_t H = 5381;
  for (unsigned char C : Key) H = (H * 33) ^ C;
  return Palette[H % 12];
}

std::string EscapeControls(const std::string& S) {
  std::string Out;
  Out.reserve(S.size());
  for (char C : S) {
    const unsigned char U = static_cast<unsigned char>(C);
    // Bytes from 0x80 up pass unchanged, which keeps UTF-8 text intact. A newline becomes the four
    // characters \x0A.
    if (U >= 0x20 && U != 0x7F) {
      Out += C;
      continue;
    }
    char Buf[8];
    std::snprintf(Buf, sizeof Buf, "\\x%02X", U);
    Out += Buf;
  }
  return Out;
}

std::string CleanDisplayName(const std::string& S) {
  std::string Out;
  Out.reserve(S.size());
  for (size_t I = 0; I < S.size();) {
    size_t Len = 1;
    const char32_t Cp = DecodeUtf8(S, I, Len);
    // A valid one-byte sequence is ASCII, so length 1 with the high bit set means the byte did not
    // decode. Such bytes and the control characters, including tab and 0x80 to 0x9F, each become
    // U+FFFD.
    const bool Invalid = Len == 1 && static_cast<unsigned char>(S[I]) >= 0x80;
    if (Invalid || Cp < 0x20 || (Cp >= 0x7F && Cp < 0xA0)) AppendUtf8(Out, 0xFFFD);
    else Out.append(S, I, Len);
    I += Len;
  }
  return Out;
}

std::string Trim(const std::string& S) {
  // The casts to unsigned matter: where char is signed, UTF-8 bytes are negative and would be
  // trimmed as if below a space.
  size_t B = 0, E = S.size();
  while (B < E && (unsigned char)S[B] <= ' ') ++B;
  while (E > B && (unsigned char)S[E - 1] <= ' ') --E;
  return S.substr(B, E - B);
}

std::string Initials(const std::string& Name, const std::string& Addr) {
  std::string S = Trim(Name);
  if (S.empty()) S = Addr;
  if (S.empty()) return "?";
  std::string R = UpperFirstCodePoint(S);
  // Takes the word after the first space, not the last word: "Jan de Vries" uses Jan and de.
  size_t P = S.find(' ');
  if (P != std::string::npos && P > 0 && P + 1 < S.size()) {
    std::string Rest = Trim(S.substr(P + 1));
    if (!Rest.empty()) R += UpperFirstCodePoint(Rest);
  }
  return R;
}

// "0.#": at most one decimal, none when it rounds to a whole number.
static std::string FormatOneDecimal(double V) {
  // Rounding to whole tenths first lets the carry reach the integer part: 1.96 becomes 20 tenths
  // and prints as "2", while 1.5 keeps its decimal.
  double Tenths = std::round(V * 10.0);
  long long Whole = (long long)(Tenths / 10.0);
  int Frac = (int)std::llround(Tenths - Whole * 10.0);
  std::string R = std::to_string(Whole);
  if (Frac != 0) {
    R += FormatSettings.DecimalSeparator;
    R += char('0' + Frac);
  }
  return R;
}

// Units step by 1024 and stop at MB. The unit is chosen before rounding, so 1048575 bytes shows as
// "1024 KB".
std::string HumanSize(int64_t Bytes) {
  if (Bytes < 1024) return std::to_string(Bytes) + " B";
  if (Bytes < 1048576) return FormatOneDecimal(Bytes / 1024.0) + " KB";
  return FormatOneDecimal(Bytes / 1048576.0) + " MB";
}

// Days from 1970-01-01 to a civil date and back (proleptic Gregorian).
static int64_t DaysFromCivil(int64_t Y, unsigned M, unsigned D) {
  // January and February count as months of the previous year, which puts the leap day at the end
  // of the year. For 1970-01-01, Y is 1969, Era 4, Yoe 369 and Doy 306, so Doe is 135080, and 4 *
  // 146097 + 135080 - 719468 = 0.
  Y -= M <= 2;
  const int64_t Era = (Y >= 0 ? Y : Y - 399) / 400;
  const unsigned Yoe = (unsigned)(Y - Era * 400);
  const unsigned Doy = (153 * (M > 2 ? M - 3 : M + 9) + 2) / 5 + D - 1;
  const unsigned Doe = Yoe * 365 + Yoe / 4 - Yoe / 100 + Doy;
  return Era * 146097 + (int64_t)Doe - 719468;
}

static void CivilFromDays(int64_t Z, int& Y, int& M, int& D) {
  Z += 719468;
  // The shift by 146096 makes the division round down for negative days as well, so Doe stays
  // within 0 to 146096.
  const int64_t Era = (Z >= 0 ? Z : Z - 146096) / 146097;
  const unsigned Doe = (unsigned)(Z - Era * 146097);
  const unsigned Yoe = (Doe - Doe / 1460 + Doe / 36524 - Doe / 146096) / 365;
  const unsigned Doy = Doe - (365 * Yoe + Yoe / 4 - Yoe / 100);
  const unsigned Mp = (5 * Doy + 2) / 153;
  D = (int)(Doy - (153 * Mp + 2) / 5 + 1);
  M = (int)(Mp < 10 ? Mp + 3 : Mp - 9);
  Y = (int)(Yoe + Era * 400 + (M <= 2));
}

constexpr int64_t UnixEpochDays = 25569;  // 1970-01-01 as a TDateTime

TDateTime EncodeDateTime(const TDateParts& P) {
  double Days = double(DaysFromCivil(P.Year, P.Month, P.Day) + UnixEpochDays);
  double Time = (P.Hour * 3600000.0 + P.Minute * 60000.0 + P.Second * 1000.0 + P.MilliSecond) / 86400000.0;
  // The time is added for dates before 1899-12-30 too: 06:00 on 1899-12-29 is -1 + 0.25 = -0.75,
  // which DecodeDateTime reads back the same way.
  return Days + Time;
}

TDateParts DecodeDateTime(TDateTime D) {
  TDateParts P;
  // Round to the millisecond first so 23:59:59.9995 does not fall back a day.
  int64_t Ms = (int64_t)std::llround(D * 86400000.0);
  int64_t Day = Ms / 86400000;
  int64_t InDay = Ms % 86400000;
  // Division truncates towards zero, so a negative moment needs one day less and a positive
  // remainder: -0.75 gives day -1 and 06:00.
  if (InDay < 0) {
    InDay += 86400000;
    --Day;
  }
  CivilFromDays(Day - UnixEpochDays, P.Year, P.Month, P.Day);
  P.Hour = int(InDay / 3600000);
  P.Minute = int(InDay / 60000 % 60);
  P.Second = int(InDay / 1000 % 60);
  P.MilliSecond = int(InDay % 1000);
  return P;
}

// The calendar day of D, counted from 1899-12-30 (rounded to the millisecond like DecodeDateTime).
static int64_t WholeDay(TDateTime D) {
  int64_t Ms = (int64_t)std::llround(D * 86400000.0);
  // The negative branch rounds away from zero, making the whole a floor: -0.75 falls on day -1,
  // not day 0.
  return Ms >= 0 ? Ms / 86400000 : -((-Ms + 86399999) / 86400000);
}

int DayOfWeekIndex(TDateTime D) {
  int64_t Day = WholeDay(D);  // day 0 (1899-12-30) was a Saturday
  // 0 is Sunday, as in WeekdayAbbrev; day 0 gives 6, Saturday. The second modulo brings negative
  // remainders back into 0 to 6.
  return (int)(((Day + 6) % 7 + 7) % 7);
}

int32_t UtcOffsetMinutes(TDateTime D) {
  const TDateParts P = DecodeDateTime(D);
  std::tm T{};
  T.tm_year = P.Year - 1900;
  T.tm_mon = P.Month - 1;
  T.tm_mday = P.Day;
  T.tm_hour = P.Hour;
  T.tm_min = P.Minute;
  T.tm_sec = P.Second;
  T.tm_isdst = -1;  // the zone's own rule for that date decides
  // Called for its effect on T: it fills in tm_gmtoff for the local time D; the returned time is
  // not needed.
  std::mktime(&T);
  return static_cast<int32_t>(T.tm_gmtoff / 60);
}

std::string UtcOffsetText(TDateTime D) {
  const int32_t Off = UtcOffsetMinutes(D);
  // The sign is split off before dividing, so -90 minutes prints as "-0130" without a second minus
  // in the minutes.
  const int32_t A = Off < 0 ? -Off : Off;
  char B[16];
  std::snprintf(B, sizeof B, "%c%02d%02d", Off < 0 ? '-' : '+', (A / 60) % 100, A % 60);
  return B;
}

// The result is local wall-clock time in the system's zone, not UTC, and so is that of
// NowDateTime.
TDateTime UnixToDateTime(int64_t UnixSeconds) {
  time_t T = (time_t)UnixSeconds;
  struct tm Tm {};
  localtime_r(&T, &Tm);
  TDateParts P{Tm.tm_year + 1900, Tm.tm_mon + 1, Tm.tm_mday, Tm.tm_hour, Tm.tm_min, Tm.tm_sec, 0};
  return EncodeDateTime(P);
}

TDateTime NowDateTime() {
  struct timespec Ts {};
  clock_gettime(CLOCK_REALTIME, &Ts);
  return UnixToDateTime(Ts.tv_sec) + (Ts.tv_nsec / 1000000) / 86400000.0;
}

static std::string Two(int V) {
  char B[8];
  std::snprintf(B, sizeof B, "%02d", V);
  return B;
}

static const char* const WeekdayAbbrev[7] = {"zo", "ma", "di", "wo", "do", "vr", "za"};

// Now is a parameter, so the outcome depends on the arguments, the separators and the language
// alone. Today and yesterday go by calendar day, but the week limit by elapsed time: seen on 10
// May at 12:00, 3 May 13:00 still shows weekday and time, while 3 May 11:00 shows the date. The
// difference is absolute, so dates ahead follow the same limit. The year appears only when it
// differs from that of Now.
std::string FriendlyDateAt(TDateTime D, bool Long, TDateTime Now) {
  if (D <= 0) return "";
  const TDateParts P = DecodeDateTime(D);
  const std::string Sep(1, FormatSettings.DateSeparator);
  const std::string Time = Two(P.Hour) + ":" + Two(P.Minute);
  const std::string Weekday = TR(WeekdayAbbrev[DayOfWeekIndex(D)]);
  if (Long)
    return Weekday + " " + std::to_string(P.Day) + Sep + Two(P.Month) + Sep + std::to_string(P.Year) + " " + Time;
  const int64_t Day = WholeDay(D), Today = WholeDay(Now);
  if (Day == Today) return Time;
  if (Day == Today - 1) return TR("Gisteren");
  if (std::floor(std::fabs(Now - D)) >= 7) {
    std::string R = std::to_string(P.Day) + Sep + Two(P.Month);
    if (P.Year != DecodeDateTime(Now).Year) R += Sep + std::to_string(P.Year);
    return R;
  }
  return Weekday + " " + Time;
}

std::string FriendlyDate(TDateTime D, bool Long) { return FriendlyDateAt(D, Long, NowDateTime()); }

// Arguments are used up in order, and %d and %s are treated alike. A placeholder without an
// argument stays in the text, and surplus arguments are ignored. Inserted text is not scanned
// again, so a percent sign in an argument, such as a server's answer, has no effect.
std::string Format(const std::string& Fmt, const std::vector<TFormatArg>& Args) {
  std::string R;
  size_t Next = 0;
  for (size_t I = 0; I < Fmt.size(); ++I) {
    if (Fmt[I] == '%' && I + 1 < Fmt.size()) {
      const char K = Fmt[I + 1];
      if (K == '%') {
        R += '%';
        ++I;
        continue;
      }
      if ((K == 'd' || K == 's') && Next < Args.size()) {
        R += Args[Next++].Text;
        ++I;
        continue;
      }
    }
    R += Fmt[I];
  }
  return R;
}
