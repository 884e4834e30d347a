// What the terminal's terminfo entry (TERM) says about it: whether it takes
// the ECMA-48 control sequences the terminal renderer sends, and whether its
// erases fill with the current background colour ("bce"). Asked once, at the
// console's start-up.
#pragma once

namespace rtl::console {

struct TerminalTraits {
  // Cursor addressing by CSI (xterm, VTE, tmux, GNU screen, the Linux
  // console). No TERM, a name without an entry, a terminal without cursor
  // addressing (dumb) or with another kind of it (vt52) get the plain rows.
  bool speaksEcma48 = false;
  bool backColourErase = false;
};

// term: the TERM value, or nullptr when it is unset.
TerminalTraits LookUpTerminal(const char* term, int fd);

}  // namespace rtl::console
