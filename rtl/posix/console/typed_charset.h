// What the bytes typed at a POSIX terminal are, in the terminal's character
// set (console/charset.h; charset.cpp keeps the set): the key decoder reads
// UTF-8 by its characters and an 8-bit set byte by byte.
#pragma once

namespace rtl::console {

bool CharacterSetIsUtf8();

// The code page 437 byte of a byte typed in an 8-bit set, or -1 when the
// code page lacks the character (or the set is ASCII and the byte is above 0x7F).
int CodePageByteFromTyped(unsigned char typed);

}  // namespace rtl::console
