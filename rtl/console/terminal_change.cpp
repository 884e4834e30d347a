#include "rtl/console/terminal_change.h"

#include <csignal>

namespace rtl::console {
namespace {

volatile std::sig_atomic_t changed = 0;

}  // namespace

void NoteTerminalChange() { changed = 1; }

bool TerminalChangePending() { return changed != 0; }

bool TakeTerminalChange() {
  if (changed == 0) return false;
  changed = 0;
  return true;
}

void ForgetTerminalChanges() { changed = 0; }

}  // namespace rtl::console
