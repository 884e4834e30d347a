// Code page 437, the character set of the screen: the glyph of every byte
// (the control bytes included, as the DOS screen shows them), and the way
// back from a typed character to its byte.
#pragma once

#include <string_view>

namespace rtl::console {

// The Unicode character that shows the byte.
char32_t GlyphCodePoint(unsigned char byte);

// The same character as UTF-8 (one to three bytes).
std::string_view Glyph(unsigned char byte);

// The byte of a typed character, or -1 when the code page has no such
// character. Only text bytes come back (0x20-0x7E, 0x80-0xFF): the glyphs of
// the control bytes stand for keys such as Esc, so typing one gives nothing.
int ByteFromCodePoint(char32_t cp);

}  // namespace rtl::console
