// A key event of the Windows console as the DOS keys it gives: a character
// as its code page 437 byte, a cursor, editing or function key by its scan
// code with its modifier, Alt and a letter or digit as its Alt key, through
// the table the POSIX terminal's keys use too (dos_keys.h).
#pragma once

#include <windows.h>

#include <array>
#include <cstddef>

#include "rtl/console/key.h"

namespace rtl::win32 {

struct EventKeys {
  std::array<console::Key, 64> keys{};  // a held key's repeat count repeats it
  std::size_t count = 0;
};

// Key-up events, and keys with neither a character nor a scan code (Shift
// alone), give no keys.
EventKeys KeysOfEvent(const KEY_EVENT_RECORD& event);

}  // namespace rtl::win32
