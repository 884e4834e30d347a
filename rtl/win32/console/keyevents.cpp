#include "rtl/win32/console/keyevents.h"

#include <cstdio>
#include <cstring>

namespace rtl::win32 {
namespace {

void Add(KeyBytes& out, const char* bytes) {
  const std::size_t n = std::strlen(bytes);
  if (out.length + n >= sizeof out.text) return;
  std::memcpy(out.text + out.length, bytes, n + 1);
  out.length += n;
}

void AddUtf8(KeyBytes& out, char32_t cp) {
  char bytes[4] = {};  // a wide character of the console is at most three bytes
  if (cp < 0x80) {
    bytes[0] = static_cast<char>(cp);
  } else if (cp < 0x800) {
    bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
    bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
    bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
  }
  Add(out, bytes);
}

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl).
int Modifier(DWORD state) {
  int bits = 0;
  if ((state & SHIFT_PRESSED) != 0) bits |= 1;
  if ((state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0) bits |= 2;
  if ((state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0) bits |= 4;
  return 1 + bits;
}

// A cursor key or F1-F4: CSI letter (SS3 for F1-F4), or CSI 1;m letter.
void AddLetterKey(KeyBytes& out, char letter, int modifier, bool ss3) {
  char seq[16];
  if (modifier > 1) {
    std::snprintf(seq, sizeof seq, "\x1b[1;%d%c", modifier, letter);
  } else {
    std::snprintf(seq, sizeof seq, ss3 ? "\x1bO%c" : "\x1b[%c", letter);
  }
  Add(out, seq);
}

// An editing key or F5-F12: CSI n ~, or CSI n;m ~.
void AddTildeKey(KeyBytes& out, int number, int modifier) {
  char seq[16];
  if (modifier > 1) {
    std::snprintf(seq, sizeof seq, "\x1b[%d;%d~", number, modifier);
  } else {
    std::snprintf(seq, sizeof seq, "\x1b[%d~", number);
  }
  Add(out, seq);
}

bool AddNamedKey(KeyBytes& out, WORD vk, int modifier) {
  static constexpr int kFunctionTilde[8] = {15, 17, 18, 19, 20, 21, 23, 24};  // F5-F12
  switch (vk) {
    case VK_UP: AddLetterKey(out, 'A', modifier, false); return true;
    case VK_DOWN: AddLetterKey(out, 'B', modifier, false); return true;
    case VK_RIGHT: AddLetterKey(out, 'C', modifier, false); return true;
    case VK_LEFT: AddLetterKey(out, 'D', modifier, false); return true;
    case VK_HOME: AddLetterKey(out, 'H', modifier, false); return true;
    case VK_END: AddLetterKey(out, 'F', modifier, false); return true;
    case VK_INSERT: AddTildeKey(out, 2, modifier); return true;
    case VK_DELETE: AddTildeKey(out, 3, modifier); return true;
    case VK_PRIOR: AddTildeKey(out, 5, modifier); return true;
    case VK_NEXT: AddTildeKey(out, 6, modifier); return true;
    default: break;
  }
  if (vk >= VK_F1 && vk <= VK_F4) {
    AddLetterKey(out, static_cast<char>('P' + (vk - VK_F1)), modifier, true);
    return true;
  }
  if (vk >= VK_F5 && vk <= VK_F12) {
    AddTildeKey(out, kFunctionTilde[vk - VK_F5], modifier);
    return true;
  }
  return false;
}

}  // namespace

// Key-up events and keys without a character (Shift alone) give nothing.
void KeyEventBytes(const KEY_EVENT_RECORD& key, KeyBytes& out) {
  out = KeyBytes{};
  if (!key.bKeyDown) return;
  const int modifier = Modifier(key.dwControlKeyState);
  for (WORD n = 0; n < (key.wRepeatCount == 0 ? 1 : key.wRepeatCount); ++n) {
    if (AddNamedKey(out, key.wVirtualKeyCode, modifier)) continue;
    const wchar_t ch = key.uChar.UnicodeChar;
    if (ch == L'\t' && (key.dwControlKeyState & SHIFT_PRESSED) != 0) {
      Add(out, "\x1b[Z");
      continue;
    }
    if (ch == 0 || (ch >= 0xD800 && ch <= 0xDFFF)) continue;  // no character of the code page
    // Alt and a key is Esc and the key, as a terminal sends it; Ctrl and Alt
    // together are AltGr, which types a character.
    const DWORD ctrl = key.dwControlKeyState & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED);
    const DWORD alt = key.dwControlKeyState & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED);
    if (alt != 0 && ctrl == 0) Add(out, "\x1b");
    AddUtf8(out, static_cast<char32_t>(ch));
  }
}

}  // namespace rtl::win32
