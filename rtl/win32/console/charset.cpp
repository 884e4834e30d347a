// The character set on Windows: the console is drawn in UTF-16 cells and
// its typed characters arrive as UTF-8 bytes (keyevents.h), and a
// redirected output gets UTF-8 lines, so UTF-8 is the one set, whatever
// the locale variables say.
#include "rtl/console/charset.h"

#include "rtl/console/cp437.h"

namespace rtl::console {

void UseLocaleCharacterSet() {}
void UseCharacterSet(std::string_view) {}

bool CharacterSetIsUtf8() { return true; }

std::string_view ShownGlyph(unsigned char byte) { return Glyph(byte); }

// Only ASCII comes as single bytes; the rest is decoded from its UTF-8.
int CodePageByteFromTyped(unsigned char typed) { return typed < 0x80 ? typed : -1; }

bool CharacterSetIsMultibyte() { return false; }
int CodePageByteFromTypedBytes(const unsigned char*, std::size_t) { return -1; }

}  // namespace rtl::console
