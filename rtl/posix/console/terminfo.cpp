#include "rtl/posix/console/terminfo.h"

#include <cstring>

// Last: the terminfo header defines many short names as macros.
#include <curses.h>
#include <term.h>

namespace rtl::console {
namespace {

bool HasString(const char* value) {
  return value != nullptr && value != reinterpret_cast<const char*>(-1);
}

}  // namespace

TerminalTraits LookUpTerminal(const char* term, int fd) {
  TerminalTraits traits;
  if (term == nullptr || term[0] == '\0') return traits;
  int status = 0;
  if (setupterm(term, fd, &status) != OK) return traits;
  const char* cup = tigetstr("cup");
  // CSI written out (ESC [) or as the one C1 byte.
  traits.speaksEcma48 = HasString(cup) && (std::strncmp(cup, "\x1b[", 2) == 0 || cup[0] == '\x9b');
  traits.backColourErase = tigetflag("bce") > 0;
  TERMINAL* entry = set_curterm(nullptr);
  del_curterm(entry);
  return traits;
}

}  // namespace rtl::console
