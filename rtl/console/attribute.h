// The DOS text attribute byte: bits 0-3 the foreground colour (0-15),
// bits 4-6 the background colour (0-7), bit 7 blink.
#pragma once

#include <cstdint>

namespace rtl::console {

inline constexpr std::uint8_t kForegroundBits = 0x0F;
inline constexpr std::uint8_t kBackgroundBits = 0x70;
inline constexpr std::uint8_t kBlinkBit = 0x80;
inline constexpr int kBackgroundShift = 4;

constexpr int ForegroundOf(std::uint8_t attr) { return attr & kForegroundBits; }
constexpr int BackgroundOf(std::uint8_t attr) {
  return (attr & kBackgroundBits) >> kBackgroundShift;
}
constexpr bool BlinkOf(std::uint8_t attr) { return (attr & kBlinkBit) != 0; }

// attr with its foreground, or its background, or its blink bit replaced;
// a colour out of range keeps only the bits its field has.
constexpr std::uint8_t WithForeground(std::uint8_t attr, int colour) {
  return static_cast<std::uint8_t>((attr & ~kForegroundBits) | (colour & kForegroundBits));
}
constexpr std::uint8_t WithBackground(std::uint8_t attr, int colour) {
  return static_cast<std::uint8_t>((attr & ~kBackgroundBits) |
                                   ((colour << kBackgroundShift) & kBackgroundBits));
}
constexpr std::uint8_t WithBlink(std::uint8_t attr, bool blink) {
  return static_cast<std::uint8_t>((attr & ~kBlinkBit) | (blink ? kBlinkBit : 0));
}

// Two blanks in these attributes look the same: only the background shows.
constexpr bool SameBackground(std::uint8_t a, std::uint8_t b) {
  return ((a ^ b) & kBackgroundBits) == 0;
}

}  // namespace rtl::console
