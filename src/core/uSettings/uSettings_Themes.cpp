// uSettings_Themes.cpp — the colour theme presets and the colour helpers of the custom-drawn controls.
#include <algorithm>
#include <cstdio>

#include "platform/sys/Ascii.h"
#include "uSettings.h"
#include "uTypes.h"

namespace {

// Holds the built-in colour themes and the arithmetic on single colours. ThemePreset looks a theme
// up by name in a constant table and falls back on the first entry. The helpers treat a colour as
// three 8-bit components with red in the lowest byte: ColorToHex and HexToColor convert to and
// from the text kept in the settings rows, and Blend mixes two colours component by component,
// with Lighter built on top of it. Nothing here changes shared state.
struct TPreset {
  const char* Name;
  TThemeColors Colors;
};

// Presets that define fewer colours carry the "Nachtblauw" values for the rest.
const TPreset Presets[ThemePresetCount] = {
    {"Nachtblauw",
     {RGB(40, 44, 62), RGB(31, 34, 49), RGB(36, 40, 57), RGB(44, 48, 67), RGB(55, 60, 84), RGB(61, 78, 128), RGB(33, 36, 52), RGB(64, 69, 94), RGB(232, 234, 242), RGB(148, 155, 182), RGB(255, 145, 0), RGB(77, 166, 255), RGB(77, 166, 255), RGB(239, 83, 80), RGB(102, 187, 106)}},
    {"Leisteen",
     {RGB(47, 52, 58), RGB(38, 42, 47), RGB(43, 47, 53), RGB(52, 57, 64), RGB(64, 70, 79), RGB(70, 96, 120), RGB(39, 43, 48), RGB(75, 81, 90), RGB(232, 234, 242), RGB(148, 155, 182), RGB(38, 198, 218), RGB(129, 212, 250), RGB(129, 212, 250), RGB(239, 83, 80), RGB(102, 187, 106)}},
    {"Aubergine",
     {RGB(48, 36, 58), RGB(38, 27, 47), RGB(44, 32, 53), RGB(56, 42, 67), RGB(70, 53, 84), RGB(103, 64, 135), RGB(39, 29, 48), RGB(84, 64, 100), RGB(232, 234, 242), RGB(148, 155, 182), RGB(236, 64, 122), RGB(206, 147, 216), RGB(244, 143, 177), RGB(239, 83, 80), RGB(102, 187, 106)}},
    {"Woud",
     {RGB(37, 50, 44), RGB(29, 40, 35), RGB(33, 45, 40), RGB(43, 58, 51), RGB(54, 73, 64), RGB(56, 100, 76), RGB(30, 41, 36), RGB(64, 86, 75), RGB(232, 234, 242), RGB(148, 155, 182), RGB(255, 193, 7), RGB(129, 199, 132), RGB(165, 214, 167), RGB(239, 83, 80), RGB(102, 187, 106)}},
    {"Oceaan",
     {RGB(28, 49, 61), RGB(21, 39, 50), RGB(25, 44, 56), RGB(33, 57, 71), RGB(42, 72, 89), RGB(0, 105, 140), RGB(22, 40, 51), RGB(52, 84, 102), RGB(232, 234, 242), RGB(148, 155, 182), RGB(255, 112, 67), RGB(77, 208, 225), RGB(77, 208, 225), RGB(239, 83, 80), RGB(102, 187, 106)}},
    {"Grafiet",
     {RGB(45, 45, 48), RGB(37, 37, 40), RGB(41, 41, 44), RGB(51, 51, 55), RGB(63, 63, 68), RGB(0, 99, 177), RGB(38, 38, 41), RGB(70, 70, 76), RGB(232, 234, 242), RGB(148, 155, 182), RGB(0, 150, 255), RGB(100, 181, 246), RGB(100, 181, 246), RGB(239, 83, 80), RGB(102, 187, 106)}},
    {"Espresso",
     {RGB(52, 43, 38), RGB(42, 34, 30), RGB(47, 39, 34), RGB(60, 50, 44), RGB(75, 63, 55), RGB(121, 85, 72), RGB(43, 35, 31), RGB(88, 74, 65), RGB(240, 230, 220), RGB(176, 160, 146), RGB(255, 167, 38), RGB(255, 204, 128), RGB(255, 204, 128), RGB(239, 83, 80), RGB(102, 187, 106)}},
    {"Tovan Mail",
     {RGB(31, 36, 44), RGB(25, 29, 36), RGB(28, 33, 40), RGB(36, 42, 51), RGB(47, 55, 66), RGB(22, 96, 112), RGB(26, 30, 37), RGB(58, 66, 80), RGB(233, 237, 242), RGB(150, 160, 175), RGB(24, 180, 201), RGB(58, 160, 255), RGB(58, 160, 255), RGB(229, 72, 77), RGB(47, 182, 124)}},
    {"Middernacht",
     {RGB(30, 30, 52), RGB(23, 23, 42), RGB(27, 27, 47), RGB(36, 36, 61), RGB(48, 48, 80), RGB(83, 70, 160), RGB(24, 24, 43), RGB(58, 58, 92), RGB(232, 230, 250), RGB(152, 148, 190), RGB(139, 124, 246), RGB(103, 232, 249), RGB(167, 155, 255), RGB(244, 91, 105), RGB(94, 214, 160)}},
    {"Bordeaux",
     {RGB(52, 30, 38), RGB(42, 23, 30), RGB(47, 27, 34), RGB(61, 36, 45), RGB(78, 46, 57), RGB(128, 45, 68), RGB(43, 24, 31), RGB(92, 56, 68), RGB(245, 232, 236), RGB(190, 154, 164), RGB(232, 185, 80), RGB(255, 138, 160), RGB(255, 160, 178), RGB(255, 99, 99), RGB(130, 200, 140)}},
    {"Smaragd",
     {RGB(22, 48, 42), RGB(16, 38, 33), RGB(19, 43, 38), RGB(27, 57, 50), RGB(36, 73, 64), RGB(16, 122, 96), RGB(17, 39, 34), RGB(45, 84, 74), RGB(228, 245, 239), RGB(142, 186, 172), RGB(52, 211, 153), RGB(250, 204, 21), RGB(110, 231, 183), RGB(248, 113, 113), RGB(74, 222, 128)}},
    {"Petrol",
     {RGB(20, 46, 52), RGB(15, 36, 41), RGB(18, 41, 47), RGB(25, 55, 62), RGB(33, 70, 79), RGB(18, 110, 124), RGB(16, 37, 42), RGB(43, 82, 91), RGB(226, 242, 245), RGB(140, 180, 188), RGB(255, 127, 102), RGB(94, 234, 212), RGB(94, 234, 212), RGB(255, 99, 99), RGB(110, 220, 140)}},
    {"Zonsondergang",
     {RGB(50, 34, 46), RGB(40, 26, 37), RGB(45, 30, 41), RGB(59, 41, 54), RGB(76, 53, 70), RGB(150, 70, 80), RGB(41, 27, 37), RGB(90, 63, 82), RGB(250, 236, 230), RGB(196, 160, 160), RGB(255, 140, 66), RGB(255, 105, 150), RGB(255, 179, 102), RGB(255, 82, 82), RGB(140, 214, 130)}},
    {"Lavendel",
     {RGB(44, 40, 60), RGB(35, 32, 49), RGB(40, 36, 55), RGB(52, 47, 70), RGB(66, 60, 88), RGB(110, 92, 170), RGB(36, 33, 50), RGB(78, 71, 102), RGB(240, 236, 252), RGB(170, 162, 200), RGB(196, 167, 255), RGB(244, 170, 220), RGB(214, 190, 255), RGB(255, 107, 129), RGB(134, 222, 172)}},
    {"Kobalt",
     {RGB(23, 37, 74), RGB(17, 29, 61), RGB(20, 33, 68), RGB(28, 45, 87), RGB(38, 59, 110), RGB(37, 89, 200), RGB(18, 30, 62), RGB(48, 70, 125), RGB(232, 238, 252), RGB(150, 168, 210), RGB(255, 214, 0), RGB(96, 165, 250), RGB(125, 190, 255), RGB(255, 94, 94), RGB(90, 214, 140)}},
    {"Vulkaan",
     {RGB(38, 36, 38), RGB(30, 28, 30), RGB(34, 32, 34), RGB(46, 43, 46), RGB(60, 56, 60), RGB(140, 40, 40), RGB(31, 29, 31), RGB(72, 66, 70), RGB(240, 236, 236), RGB(170, 160, 160), RGB(239, 68, 68), RGB(251, 146, 60), RGB(252, 165, 120), RGB(255, 82, 82), RGB(110, 200, 120)}},
    {"Noorderlicht",
     {RGB(20, 34, 48), RGB(15, 26, 38), RGB(18, 30, 43), RGB(25, 41, 58), RGB(34, 55, 76), RGB(30, 120, 110), RGB(16, 27, 39), RGB(44, 66, 88), RGB(230, 246, 244), RGB(140, 176, 186), RGB(74, 222, 128), RGB(167, 139, 250), RGB(103, 232, 249), RGB(248, 113, 113), RGB(74, 222, 128)}},
    {"Licht",
     {RGB(250, 251, 253), RGB(238, 241, 246), RGB(244, 246, 250), RGB(255, 255, 255), RGB(232, 238, 246), RGB(204, 226, 252), RGB(255, 255, 255), RGB(214, 220, 230), RGB(28, 33, 44), RGB(100, 110, 126), RGB(14, 140, 160), RGB(30, 110, 220), RGB(30, 110, 220), RGB(214, 52, 58), RGB(30, 150, 90)}},
};

// Shift 0 gives red, 8 green and 16 blue: for RGB(255, 145, 0) that is 255, 145 and 0. The mask
// drops the neighbouring components and any bits above the 24.
uint8_t Component(TColor C, int Shift) { return uint8_t((C >> Shift) & 0xFF); }

}  // namespace

// A second list beside Presets, tied to it only by spelling. A name here that has no preset would
// quietly get the "Nachtblauw" colours, so add or rename in both places and adjust
// ThemePresetCount: with too few entries the rest of the array would be null pointers.
const char* const ThemePresetNames[ThemePresetCount] = {
    "Nachtblauw", "Leisteen", "Aubergine",     "Woud",     "Oceaan", "Grafiet", "Espresso",     "Tovan Mail", "Middernacht",
    "Bordeaux",   "Smaragd",  "Petrol",        "Zonsondergang", "Lavendel", "Kobalt", "Vulkaan", "Noorderlicht", "Licht"};

TThemeColors ThemePreset(const std::string& Name) {
  for (const auto& P : Presets)
    if (EqualsNoCase(P.Name, Name)) return P.Colors;
  // The fallback is by position, so "Nachtblauw" has to stay the first entry of the table. It also
  // covers an empty name or a stored theme that no longer exists.
  return Presets[0].Colors;
}

// Colour values here are plain RGB; bits above the 24 of a colour (system colour tags) are dropped.
std::string ColorToHex(TColor C) {
  // Exactly enough room for '#', six digits and the terminating zero.
  char B[8];
  // Red comes first in the text although it is the lowest byte of the value: RGB(255, 145, 0)
  // gives "#FF9100". The 02 keeps leading zeros, without which the text would be shorter than the
  // seven characters HexToColor demands.
  std::snprintf(B, sizeof B, "#%02X%02X%02X", Component(C, 0), Component(C, 8), Component(C, 16));
  return B;
}

TColor HexToColor(const std::string& S, TColor Default) {
  const std::string T = Trim(S);
  // Surrounding blanks are already gone, so the length must be exactly 7; short forms such as
  // "#FFF" and forms with an extra alpha pair give Default. The check also keeps the indexes
  // below, which run up to 6, inside the string.
  if (T.size() != 7 || T[0] != '#') return Default;
  int V[3];
  for (int I = 0; I < 3; ++I) {
    const int Hi = HexDigit(T[1 + 2 * I]), Lo = HexDigit(T[2 + 2 * I]);
    if (Hi < 0 || Lo < 0) return Default;
    V[I] = Hi * 16 + Lo;
  }
  return RGB((uint8_t)V[0], (uint8_t)V[1], (uint8_t)V[2]);
}

// Pct 0 gives A and 100 gives B, both without any bits above the 24. The division truncates:
// halfway from black to white is 255 * 50 / 100 = 127.
TColor Blend(TColor A, TColor B, int32_t Pct) {
  auto Mix = [&](int Shift) {
    const int64_t V = ((int64_t)Component(A, Shift) * (100 - Pct) + (int64_t)Component(B, Shift) * Pct) / 100;
    // A Pct outside 0 to 100 runs past the end colours and can leave the byte range. From 200 to
    // 100 at 250 percent the sum is (200 * -150 + 100 * 250) / 100 = -50, which is held at 0;
    // without the clamp the cast would wrap it to 206.
    return (uint8_t)std::clamp<int64_t>(V, 0, 255);
  };
  return RGB(Mix(0), Mix(8), Mix(16));
}

// Amount is a percentage of the remaining way to white or black, not a fixed step added to each
// component. RGB(40, 44, 62) with 10 becomes RGB(61, 65, 81), and with -10 it becomes RGB(36, 39,
// 55).
TColor Lighter(TColor C, int32_t Amount) {
  // Clamping first also makes the negation below harmless, since the lowest 32-bit value has no
  // positive counterpart.
  Amount = std::clamp(Amount, -100, 100);  // beyond 100 every component is already white or black
  return Amount >= 0 ? Blend(C, RGB(255, 255, 255), Amount) : Blend(C, RGB(0, 0, 0), -Amount);
}
