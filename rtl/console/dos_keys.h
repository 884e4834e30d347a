// The DOS keys that have no character, as the keyboard BIOS numbers them:
// the scan code of each, alone and with Shift, Ctrl or Alt, and those of Alt
// with a letter or a digit. Both systems' keys reach DOS keys through this
// one table: the escape sequences a POSIX terminal sends (key_decoder) and
// the Windows console's key events (keyevents).
#pragma once

#include <cstdint>

#include "rtl/console/key.h"

namespace rtl::console {

enum class NamedKey : std::uint8_t {
  Home, Up, PgUp, Left, Right, End, Down, PgDn, Ins, Del,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};

// The n-th function key, F1 to F12.
constexpr NamedKey FunctionKey(int n) {
  return static_cast<NamedKey>(static_cast<int>(NamedKey::F1) + n - 1);
}

// The one modifier that counts, as DOS has a scan code for one at a time:
// Alt before Ctrl before Shift.
enum class Modifier : std::uint8_t { None, Shift, Ctrl, Alt };
constexpr Modifier ModifierOf(bool shift, bool ctrl, bool alt) {
  if (alt) return Modifier::Alt;
  if (ctrl) return Modifier::Ctrl;
  return shift ? Modifier::Shift : Modifier::None;
}

constexpr Key CharacterKey(unsigned char ch) { return Key{ch, 0, false}; }
constexpr Key ScanKey(unsigned char scan) { return Key{0, scan, true}; }

Key NamedKeyPress(NamedKey key, Modifier modifier);
inline constexpr Key kShiftTab = ScanKey(0x0F);

// Alt with a letter (either case) or a digit; false for any other
// character, which has no Alt key of its own.
bool AltKeyPress(unsigned char ch, Key& key);

}  // namespace rtl::console
