// On Windows a console output is drawn by the console renderer, which needs
// no control sequences, and its cells are written whole, background and all.
#include "rtl/console/terminfo.h"

namespace rtl::console {

TerminalTraits LookUpTerminal(const char*, int) {
  TerminalTraits traits;
  traits.speaksEcma48 = true;
  traits.backColourErase = true;
  return traits;
}

}  // namespace rtl::console
