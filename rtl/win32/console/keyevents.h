// A key event of the Windows console as the bytes a terminal sends for the
// key: a character in UTF-8 (Alt and a key: Esc first), a cursor, editing or
// function key as xterm's sequence with its modifiers. The key decoder then
// gives the DOS keys and scan codes, the same on both systems.
#pragma once

#include <windows.h>

#include <cstddef>

namespace rtl::win32 {

struct KeyBytes {
  char text[64] = {};  // NUL-terminated; a repeat count repeats the key
  std::size_t length = 0;
};

// Key-up events, and keys with no character and no sequence (Shift alone),
// give no bytes.
void KeyEventBytes(const KEY_EVENT_RECORD& key, KeyBytes& out);

}  // namespace rtl::win32
