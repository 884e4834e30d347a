// What the terminal's terminfo entry (TERM) says about it: whether it takes
// the ECMA-48 control sequences the console renderer sends, and whether its
// erases fill with the current background colour ("bce"). Asked once, at the
// console's start-up.
#pragma once

#include <string_view>

namespace rtl::console {

struct TerminalTraits {
  // Cursor addressing by CSI (xterm, VTE, tmux, GNU screen, the Linux
  // console). No TERM, a name without an entry, a terminal without cursor
  // addressing (dumb) or with another kind of it (vt52) get the plain rows.
  bool speaksEcma48 = false;
  bool backColourErase = false;
};

// term: the TERM value, or nullptr when it is unset. The entry's file is
// read directly where the library would read that same file; otherwise
// the library is asked, as LookUpTerminalThroughLibrary does. The types
// syncterm and ansi-bbs, which the usual databases lack, are ECMA-48
// terminals with back-colour erase where no entry says otherwise.
TerminalTraits LookUpTerminal(const char* term, int fd);
// The entry's own file read here, where that is the file the library would
// read too; false when the library has to answer instead.
bool ReadTerminalEntry(std::string_view term, TerminalTraits& traits);
// The same answers from the terminfo library's setupterm alone.
TerminalTraits LookUpTerminalThroughLibrary(const char* term, int fd);

// Whether TERM names a terminal that shows code page 437: ansi, ansi-bbs,
// syncterm, pcansi*, ansi.sys*, nansi.sys*, the emx ANSI.SYS types and the
// PC consoles of terminfo (ibm-pc, ibmpc, ibmpc3, pc3, bsdos-pc*, ...).
bool ShowsCodePage437(const char* term);

}  // namespace rtl::console
