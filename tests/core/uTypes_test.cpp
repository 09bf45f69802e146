// Tests of the shared records' helpers: labels, avatars, initials, sizes and dates.
#include <gtest/gtest.h>

#include "uTypes.h"

// Pins down the exact results of small helpers for colours, initials, sizes, dates and text
// formatting, mostly as tables of input and expected output. The separators in FormatSettings are
// shared by the whole program, so a test that depends on one sets it first and leaves a fixed
// value behind.
TEST(LabelColor, SixColoursAndNone) {
  struct {
    int Idx;
    TColor Want;
  } Cases[] = {{0, clNone}, {1, RGB(239, 83, 80)}, {2, RGB(255, 152, 0)}, {3, RGB(255, 214, 0)},
               {4, RGB(102, 187, 106)}, {5, RGB(66, 165, 245)}, {6, RGB(171, 71, 188)}, {7, clNone}, {-1, clNone}};
  for (const auto& C : Cases) EXPECT_EQ(LabelColor(C.Idx), C.Want) << C.Idx;
  // Lies above the largest RGB value, 0x00FFFFFF, so no real colour can be mistaken for it.
  EXPECT_EQ(clNone, 0x1FFFFFFFu);
  EXPECT_EQ(RGB(1, 2, 3), 0x00030201u);  // 0x00BBGGRR
}

TEST(AvatarColor, HashOfTheKeyPicksOneOfTwelve) {
  // H = 5381, then H = H*33 xor byte, modulo 2^32; the colour is palette[H mod 12]. Case matters.
  struct {
    const char* Key;
    TColor Want;
  } Cases[] = {{"", RGB(66, 165, 245)},
               {"a", RGB(92, 107, 192)},
               {"A", RGB(239, 83, 80)},
               {"bob@example.org", RGB(171, 71, 188)},
               {"Bob@example.org", RGB(38, 198, 218)}};
  // For "a", 5381 * 33 = 177573, xor 97 gives 177604, and mod 12 that is 4. "A" gives 177636,
  // which is 0, and the empty key keeps 5381, which is 5.
  for (const auto& C : Cases) EXPECT_EQ(AvatarColor(C.Key), C.Want) << C.Key;
}

// The name goes before the address, which serves only when the name is blank. The first two words
// count, not the last: "Ann de Vries" gives AD.
TEST(Initials, Cases) {
  struct {
    const char* Name;
    const char* Addr;
    const char* Want;
  } Cases[] = {
      {"", "", "?"},
      {"   ", "xavier@example.org", "X"},
      {"Ann ", "", "A"},
      {"Ann de Vries", "", "AD"},
      {"", "bob@example.org", "B"},
      {"émile zola", "", "ÉZ"},
      {"ñandú", "", "Ñ"},
      {"Ann  ", "ann@x", "A"},
      {"Ann   bee", "", "AB"},
      {"жанна петрова", "", "ЖП"},
      {"\xff\xfe", "", "\xff"},  // not UTF-8: the byte is kept, never half a character
  };
  for (const auto& C : Cases) EXPECT_EQ(Initials(C.Name, C.Addr), C.Want) << C.Name << "|" << C.Addr;
}

// The unit is chosen before rounding, so 1048575 stays "1024 KB". One decimal is kept and a zero
// dropped: 1075 / 1024 = 1.05 shows as "1 KB". Above MB there is no larger unit.
TEST(HumanSize, Boundaries) {
  FormatSettings.DecimalSeparator = ',';
  struct {
    int64_t Bytes;
    const char* Want;
  } Cases[] = {
      {0, "0 B"},          {1023, "1023 B"},       {1024, "1 KB"},        {1536, "1,5 KB"},
      {1075, "1 KB"},      {1048575, "1024 KB"},   {1048576, "1 MB"},     {1572864, "1,5 MB"},
      {2148007936, "2048,5 MB"}, {10 * 1048576LL + 104858, "10,1 MB"},
  };
  for (const auto& C : Cases) EXPECT_EQ(HumanSize(C.Bytes), C.Want) << C.Bytes;
  FormatSettings.DecimalSeparator = '.';
  EXPECT_EQ(HumanSize(1536), "1.5 KB");
}

TEST(DateTime, EncodeDecodeRoundTrip) {
  EXPECT_DOUBLE_EQ(EncodeDateTime({1899, 12, 30}), 0.0);
  EXPECT_DOUBLE_EQ(EncodeDateTime({1970, 1, 1}), 25569.0);
  EXPECT_DOUBLE_EQ(EncodeDateTime({2000, 1, 1, 12}), 36526.5);
  // The last millisecond of a leap day: a rounding error in the day fraction would tip it into 1
  // March.
  const TDateParts P = DecodeDateTime(EncodeDateTime({2024, 2, 29, 23, 59, 59, 999}));
  EXPECT_EQ(P.Year, 2024);
  EXPECT_EQ(P.Month, 2);
  EXPECT_EQ(P.Day, 29);
  EXPECT_EQ(P.Hour, 23);
  EXPECT_EQ(P.Minute, 59);
  EXPECT_EQ(P.Second, 59);
  EXPECT_EQ(P.MilliSecond, 999);
  EXPECT_EQ(DayOfWeekIndex(0.5), 6);                             // 1899-12-30 was a Saturday
  // With Thursday as 4 and Saturday as 6, the index counts from Sunday as 0.
  EXPECT_EQ(DayOfWeekIndex(EncodeDateTime({2026, 12, 31})), 4);  // a Thursday
}

TEST(FriendlyDate, ShortAndLongForms) {
  FormatSettings.DateSeparator = '-';
  // A fixed present keeps the results independent of the clock. "Gisteren" goes by calendar day:
  // 23:59 the evening before is under 16 hours ago.
  const TDateTime Now = EncodeDateTime({2026, 12, 31, 15, 30});  // Thursday
  struct {
    TDateTime D;
    bool Long;
    const char* Want;
  } Cases[] = {
      {0, false, ""},
      {0, true, ""},
      {-3, false, ""},
      {EncodeDateTime({2026, 12, 31, 8, 5}), false, "08:05"},
      {EncodeDateTime({2026, 12, 31, 8, 5}), true, "do 31-12-2026 08:05"},
      {EncodeDateTime({2026, 12, 30, 23, 59}), false, "Gisteren"},
      {EncodeDateTime({2026, 12, 29, 9, 0}), false, "di 09:00"},
      // 6 days and 23 hours ago still shows the weekday; 7 whole days shows the date.
      {EncodeDateTime({2026, 12, 24, 16, 30}), false, "do 16:30"},
      {EncodeDateTime({2026, 12, 24, 15, 30}), false, "24-12"},
      {EncodeDateTime({2026, 3, 5, 10, 0}), false, "5-03"},
      {EncodeDateTime({2025, 12, 20, 10, 0}), false, "20-12-2025"},
      {EncodeDateTime({2025, 1, 5, 7, 9}), true, "zo 5-01-2025 07:09"},
  };
  for (const auto& C : Cases) EXPECT_EQ(FriendlyDateAt(C.D, C.Long, Now), C.Want) << C.D;
  FormatSettings.DateSeparator = '/';
}

TEST(Format, PlaceholdersInOrder) {
  EXPECT_EQ(Format("%d van %d MB gekopieerd", {3, 10}), "3 van 10 MB gekopieerd");
  // Inserted text isn't scanned again, so a "%d" inside an argument stays as it is.
  EXPECT_EQ(Format("DeepL gaf fout %d: %s", {500, "oops %d"}), "DeepL gaf fout 500: oops %d");
  EXPECT_EQ(Format("100%% en %d", {int64_t(1) << 40}), "100% en 1099511627776");
  // A placeholder without an argument is left standing.
  EXPECT_EQ(Format("%d / %d", {7}), "7 / %d");
  EXPECT_EQ(Format("50%", {}), "50%");
}
