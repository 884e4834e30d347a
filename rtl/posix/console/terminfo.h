// What the terminal's terminfo entry (TERM) says about it: whether it takes
// the ECMA-48 control sequences the console renderer sends, whether its
// erases fill with the current background colour ("bce"), whether it reports
// the cursor's position when asked (u7, CSI 6 n), and which of the
// renderer's other sequences it lists (terminal_abilities.h). Asked once, at
// the console's start-up.
#pragma once

#include <cstddef>
#include <string_view>

#include "rtl/console/terminal_abilities.h"

namespace rtl::console {

struct TerminalTraits {
  // Cursor addressing by CSI (xterm, VTE, tmux, GNU screen, the Linux
  // console). No TERM, a name without an entry, a terminal without cursor
  // addressing (dumb) or with another kind of it (vt52) get the plain rows.
  bool speaksEcma48 = false;
  bool backColourErase = false;
  bool reportsCursor = false;
  TerminalAbilities abilities = kNoAbilities;
};

// term: the TERM value, or nullptr when it is unset. The entry's file is
// read directly where the library would read that same file; otherwise
// the library is asked, as LookUpTerminalThroughLibrary does. The types
// syncterm and ansi-bbs, which the usual databases lack, speak ANSI-BBS
// where no entry says otherwise: ECMA-48 with back-colour erase, eight
// colours with bold and blink, cursor reports, no cursor show and no
// scroll region.
TerminalTraits LookUpTerminal(const char* term, int fd);
// The entry's own file read here, where that is the file the library would
// read too; false when the library has to answer instead.
bool ReadTerminalEntry(std::string_view term, TerminalTraits& traits);
// The answers from a compiled entry's bytes (term(5)), as the library
// takes them; false where the bytes are no whole entry, or one the library
// would have to judge itself.
bool ParseTerminalEntry(const unsigned char* entry, std::size_t size, TerminalTraits& traits);
// The same answers from the terminfo library's setupterm alone.
TerminalTraits LookUpTerminalThroughLibrary(const char* term, int fd);

// Whether TERM names a terminal that shows code page 437: ansi, ansi-bbs,
// syncterm, pcansi*, ansi.sys*, nansi.sys*, the emx ANSI.SYS types and the
// PC consoles of terminfo (ibm-pc, ibmpc, ibmpc3, pc3, bsdos-pc*, ...).
bool ShowsCodePage437(const char* term);

}  // namespace rtl::console
