// The character set of the terminal we draw on and type at: each code page
// 437 byte goes out as that set's own character where it has one (and a
// character typed in that set comes back as its code page 437 byte: the
// POSIX key decoder reads it by typed_charset.h).
//
// A POSIX terminal's set is the one its locale names (LC_ALL, else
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

#include <string_view>

namespace rtl::console {

// The terminal's own set, as the system tells it; the program's own locale
// stays the C locale.
void UseLocaleCharacterSet();
// By the set's name as nl_langinfo(CODESET) gives it ("UTF-8",
// "ISO-8859-1", "ANSI_X3.4-1968"); a set the system cannot convert to is
// taken for ASCII. The Windows console keeps UTF-8 whatever the name.
void UseCharacterSet(std::string_view codeset);

// The bytes that show a code page 437 byte in the set.
std::string_view ShownGlyph(unsigned char byte);

}  // namespace rtl::console
