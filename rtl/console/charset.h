// The character set of the terminal we draw on and type at: each code page
// 437 byte goes out as that set's own character where it has one (and a
// character typed in that set comes back as its code page 437 byte: the
// POSIX key decoder reads it by typed_charset.h).
//
// A POSIX terminal's own answer decides first (device::AskCharacterSet):
// one that shows UTF-8 gets UTF-8 whatever the locale says; an 8-bit one
// gets code page 437, unless the locale names another set beyond ASCII.
// Where it gives no answer, a PC or BBS type in TERM means code page 437,
// and otherwise the set is the one the locale names (LC_ALL, else
// LC_CTYPE, else LANG). UTF-8 shows every glyph. An 8-bit set (ISO-8859-1,
// -15, ...) shows what it holds (é, ü, £, ±, ½ ...) and an ASCII stand-in
// for the rest: box drawing as + - |, shades and blocks as #, anything else
// ?. The C and POSIX locales get ASCII only. A multibyte set (Shift_JIS,
// Big5, GB18030, EUC) shows the stand-ins beyond ASCII, and its typed
// characters are read whole, by the locale's own rules. Outside UTF-8 no
// byte 0x80-0x9F is ever sent: terminals take those for C1 controls. The
// Windows console draws and types wide characters, so its set is always
// UTF-8.
#pragma once

#include <cstdint>
#include <string_view>

namespace rtl::console {

// What the terminal said, asked whether it shows UTF-8: one character for
// the two bytes of one, two for them (an 8-bit set), or nothing in time
// (or it was not asked).
enum class TerminalAnswer : std::uint8_t { None, Utf8, EightBit };

// The terminal's own set, from its answer and what the system tells; the
// program's own locale stays the C locale.
void UseTerminalCharacterSet(TerminalAnswer answer);
// By the set's name as nl_langinfo(CODESET) gives it ("UTF-8",
// "ISO-8859-1", "ANSI_X3.4-1968"); a set the system cannot convert to is
// taken for ASCII. The Windows console keeps UTF-8 whatever the name.
void UseCharacterSet(std::string_view codeset);

// The bytes that show a code page 437 byte in the set.
std::string_view ShownGlyph(unsigned char byte);

}  // namespace rtl::console
