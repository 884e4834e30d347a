#include "rtl/win32/console/keyevents.h"

#include <optional>

#include "rtl/console/cp437.h"
#include "rtl/console/dos_keys.h"

namespace rtl::win32 {
namespace {

using console::Key;
using console::NamedKey;

void Add(EventKeys& out, Key key) {
  if (out.count < out.keys.size()) out.keys[out.count++] = key;
}

std::optional<NamedKey> NamedKeyOf(WORD vk) {
  switch (vk) {
    case VK_UP: return NamedKey::Up;
    case VK_DOWN: return NamedKey::Down;
    case VK_RIGHT: return NamedKey::Right;
    case VK_LEFT: return NamedKey::Left;
    case VK_HOME: return NamedKey::Home;
    case VK_END: return NamedKey::End;
    case VK_INSERT: return NamedKey::Ins;
    case VK_DELETE: return NamedKey::Del;
    case VK_PRIOR: return NamedKey::PgUp;
    case VK_NEXT: return NamedKey::PgDn;
    default: break;
  }
  if (vk >= VK_F1 && vk <= VK_F12) return console::FunctionKey(1 + (vk - VK_F1));
  return std::nullopt;
}

// The keys of one press of a key that has a character: Alt and a key is the
// Alt key, or where DOS has none Esc and the key, as a terminal sends it;
// Ctrl and Alt together are AltGr, which types a character.
void AddCharacter(EventKeys& out, wchar_t ch, bool shift, bool ctrl, bool alt) {
  if (ch == L'\t' && shift) return Add(out, console::kShiftTab);
  if (ch == 0 || (ch >= 0xD800 && ch <= 0xDFFF)) return;  // no character of the code page
  const auto cp = static_cast<char32_t>(ch);
  if (alt && !ctrl) {
    if (Key key; cp < 0x80 && console::AltKeyPress(static_cast<unsigned char>(cp), key)) {
      return Add(out, key);
    }
    Add(out, console::CharacterKey(console::kEsc));
  }
  // Control characters are keys too (Ctrl-A, Esc, Backspace); above ASCII
  // only what the code page has.
  if (cp < 0x80) return Add(out, console::CharacterKey(static_cast<unsigned char>(cp)));
  const int byte = console::ByteFromCodePoint(cp);
  if (byte >= 0) Add(out, console::CharacterKey(static_cast<unsigned char>(byte)));
}

}  // namespace

EventKeys KeysOfEvent(const KEY_EVENT_RECORD& event) {
  EventKeys out;
  if (!event.bKeyDown) return out;
  const DWORD state = event.dwControlKeyState;
  const bool shift = (state & SHIFT_PRESSED) != 0;
  const bool ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
  const bool alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
  const std::optional<NamedKey> named = NamedKeyOf(event.wVirtualKeyCode);
  wchar_t ch = event.uChar.UnicodeChar;
  // Esc may come without its character (wine's console gives it so).
  if (ch == 0 && event.wVirtualKeyCode == VK_ESCAPE) ch = L'\x1b';
  for (WORD n = 0; n < (event.wRepeatCount == 0 ? 1 : event.wRepeatCount); ++n) {
    if (named) {
      Add(out, console::NamedKeyPress(*named, console::ModifierOf(shift, ctrl, alt)));
    } else {
      AddCharacter(out, ch, shift, ctrl, alt);
    }
    if (out.count == out.keys.size()) break;
  }
  return out;
}

}  // namespace rtl::win32
