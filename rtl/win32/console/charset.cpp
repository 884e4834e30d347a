// The character set on Windows: the console is drawn in UTF-16 cells and
// its typed characters arrive as wide characters (keyevents.h), and a
// redirected output gets UTF-8 lines, so UTF-8 is the one set, whatever
// the locale variables say.
#include "rtl/console/charset.h"

#include "rtl/console/cp437.h"

namespace rtl::console {

void UseTerminalCharacterSet(TerminalAnswer) {}
void UseCharacterSet(std::string_view) {}

std::string_view ShownGlyph(unsigned char byte) { return Glyph(byte); }

}  // namespace rtl::console
