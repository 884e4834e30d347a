// How the system tells the console that the terminal's picture is unknown:
// the window was resized, or the terminal is ours again after a stop. The
// system side notes it (from a signal handler on POSIX, while reading the
// console's input events on Windows); the console paints the whole model
// again at its next flush, or while it waits for a key.
#pragma once

namespace rtl::console {

// Safe in a signal handler.
void NoteTerminalChange();
bool TerminalChangePending();
// True once per change: the caller paints again.
bool TakeTerminalChange();
// Forgets a change not taken yet (a fresh start).
void ForgetTerminalChanges();

}  // namespace rtl::console
