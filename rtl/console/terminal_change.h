// How the system tells the console that the terminal's picture is unknown:
// the window was resized, or the terminal is ours again after a stop. The
// system side notes it (from a signal handler on POSIX, while reading the
// console's input events on Windows); the console paints the whole model
// again at its next flush, or while it waits for a key.
//
// A burst of changes (a flood of continues, a window dragged to its size)
// is one change: it counts once none has come for kQuietMs, or kLongestMs
// after the burst began, and the picture is painted once for it.
#pragma once

namespace rtl::console {

inline constexpr int kQuietMs = 30;
inline constexpr int kLongestMs = 1000;

// Safe in a signal handler.
void NoteTerminalChange();
bool TerminalChangePending();
// How long a pending change still waits for the rest of its burst (0: it
// counts now, or none is pending).
int TerminalChangeSettlesInMs();
// True once per change that counts: the caller paints again.
bool TakeTerminalChange();
// Forgets a change not taken yet (a fresh start).
void ForgetTerminalChanges();

}  // namespace rtl::console
