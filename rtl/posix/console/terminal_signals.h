// The terminal's own signals: a resize (SIGWINCH), a stop (SIGTSTP) and the
// continue after it (SIGCONT). A stop gives the terminal back as it was
// found before the process stops; the continue takes raw keys again. Both a
// resize and a continue leave the picture on the terminal unknown: they
// only raise a flag, and the console paints the whole model again at its
// next flush or while it waits for a key, once for a whole burst of them.
#pragma once

#include <csignal>

namespace rtl::console {

// ttyFd: the terminal whose mode we set; outFd: where the picture goes, and
// whether it takes control sequences (the restore sequence at a stop).
void InstallTerminalSignals(int ttyFd, int outFd, bool sequences);

bool TerminalChangePending();
// How long a pending change still waits for the rest of its burst (0: it
// counts now, or none is pending).
int TerminalChangeSettlesInMs();
// True once per change that counts: the caller paints again.
bool TakeTerminalChange();

// The signals that end a wait for keys.
void AddTerminalChangeSignals(sigset_t& set);

}  // namespace rtl::console
