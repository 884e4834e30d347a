// The console's own change on Windows: a resize of the window, seen as a
// WINDOW_BUFFER_SIZE_EVENT among the console's input events (tty.cpp). There
// is no stop and continue. As on Linux, the change only raises a flag; the
// console paints the whole model again at its next flush or while it waits
// for a key.
#include "rtl/console/terminal_signals.h"

#include "rtl/win32/console/console_events.h"

namespace rtl::console {
namespace {

volatile bool changed = false;

}  // namespace

void InstallTerminalSignals(int, int, bool) { changed = false; }

bool TerminalChangePending() { return changed; }

// A resize arrives as one event of its own, which counts at once.
int TerminalChangeSettlesInMs() { return 0; }

bool TakeTerminalChange() {
  if (!changed) return false;
  changed = false;
  return true;
}


}  // namespace rtl::console

namespace rtl::win32 {

void NoteConsoleResized() { console::changed = true; }

}  // namespace rtl::win32
