// What the bytes typed at a POSIX terminal are, in the terminal's character
// set (console/charset.h; charset.cpp keeps the set): the key decoder reads
// UTF-8 and a multibyte set by their characters, an 8-bit set byte by byte.
#pragma once

#include <cstddef>

namespace rtl::console {

bool CharacterSetIsUtf8();

// The code page 437 byte of a byte typed in an 8-bit set, or -1 when the
// code page lacks the character (or the set is ASCII and the byte is above 0x7F).
int CodePageByteFromTyped(unsigned char typed);

// A set other than UTF-8 that takes several bytes for some characters
// (Shift_JIS, Big5, GB18030, EUC-JP, EUC-KR, ...): a typed character is
// read whole, by the locale's own rules, through CodePageByteFromTypedBytes.
bool CharacterSetIsMultibyte();

// The code page 437 byte of the character that a multibyte set's bytes
// typed so far make: kTypedIncomplete while the character needs more bytes,
// -1 when they make no character or the code page lacks it.
inline constexpr int kTypedIncomplete = -2;
int CodePageByteFromTypedBytes(const unsigned char* bytes, std::size_t count);

}  // namespace rtl::console
