// The console's line input (ReadLn from the keyboard): echo, at most 126
// characters, and the DOS editing keys:
//   Backspace (Ctrl-H or 0x7F), Ctrl-S   erase the last character
//   Esc, Ctrl-A                          erase the whole line
//   Ctrl-D, Ctrl-F                       bring back one, or all, of the
//                                        characters last erased from the end
//   Enter                                the line is done; cursor to the start
//                                        of the next row
// Every other control key, and every key without a character, is ignored.
// The end of the input counts as Enter.
#pragma once

#include <cstddef>

#include "rtl/bstring.h"

namespace rtl::console {

inline constexpr std::size_t kMaxLineInput = 126;

void ReadLineInput(String& line);

}  // namespace rtl::console
