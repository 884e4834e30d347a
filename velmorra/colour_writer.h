// The door library's console writer: colour-coded text (LORD colour codes
// and KDC codes, see colour_codes.h) written to the console. Every write is
// followed by the I/O check and every call ends with the console flushed.
#pragma once

#include <cstdint>

#include "rtl/bstring.h"

namespace velmorra {

// When on, LORD colour codes act; when off, backticks are ordinary text.
extern bool UseLordColors;

void Cwrite(rtl::String s);
void Cwriteln(rtl::String s);
// i line ends; the first only ends the row when the cursor is not at its
// start.
void Blank(std::uint8_t i);
void CwGotoXY(std::uint8_t x, std::uint8_t y);
// "[ PAUSE ]" at column 33 of the current row in Cyan and LightCyan, then
// one key, which is discarded (a scan code stays for the next key read).
void WaitC();

}  // namespace velmorra
