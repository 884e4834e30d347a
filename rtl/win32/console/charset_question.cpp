// The console's cells are wide characters: there is no set to ask about.
#include "rtl/console/charset_question.h"

namespace rtl::console {

TerminalAnswer AskCharacterSet(int, int, bool& asked) {
  asked = false;
  return TerminalAnswer::None;
}

}  // namespace rtl::console
