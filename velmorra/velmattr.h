// VELMATTR: the library's colour numbers and its 256 colour-pair constants,
// each named by its foreground, the word On and its background, with the
// attribute byte of that pair as its value (background * 16 + foreground;
// a background from DarkGray up sets the blink bit).
#pragma once

#include <cstdint>

namespace velmorra {

// The sixteen colours by number, once for the foreground side of a pair and
// once for the background side (a macro cannot walk one list inside itself).
#define VELMATTR_FOREGROUNDS(X)                                                            \
  X(Black, 0) X(Blue, 1) X(Green, 2) X(Cyan, 3) X(Red, 4) X(Magenta, 5) X(Brown, 6)       \
  X(LightGray, 7) X(DarkGray, 8) X(LightBlue, 9) X(LightGreen, 10) X(LightCyan, 11)       \
  X(LightRed, 12) X(LightMagenta, 13) X(Yellow, 14) X(White, 15)
#define VELMATTR_BACKGROUNDS(X, fg, f)                                                     \
  X(fg, f, Black, 0) X(fg, f, Blue, 1) X(fg, f, Green, 2) X(fg, f, Cyan, 3)              \
  X(fg, f, Red, 4) X(fg, f, Magenta, 5) X(fg, f, Brown, 6) X(fg, f, LightGray, 7)         \
  X(fg, f, DarkGray, 8) X(fg, f, LightBlue, 9) X(fg, f, LightGreen, 10)                   \
  X(fg, f, LightCyan, 11) X(fg, f, LightRed, 12) X(fg, f, LightMagenta, 13)               \
  X(fg, f, Yellow, 14) X(fg, f, White, 15)

#define VELMATTR_COLOUR(name, number) inline constexpr std::uint8_t name = number;
#define VELMATTR_PAIR(fg, f, bg, b) inline constexpr std::int32_t fg##On##bg = (b) * 16 + (f);
#define VELMATTR_ROW(fg, f) VELMATTR_BACKGROUNDS(VELMATTR_PAIR, fg, f)

VELMATTR_FOREGROUNDS(VELMATTR_COLOUR)
VELMATTR_FOREGROUNDS(VELMATTR_ROW)

#undef VELMATTR_ROW
#undef VELMATTR_PAIR
#undef VELMATTR_COLOUR
#undef VELMATTR_BACKGROUNDS
#undef VELMATTR_FOREGROUNDS

inline constexpr std::int32_t UseTint = 0;

}  // namespace velmorra
