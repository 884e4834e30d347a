// The terminal's own signals: a resize (SIGWINCH), a stop (SIGTSTP) and the
// continue after it (SIGCONT). A stop gives the terminal back as it was
// found before the process stops; the continue takes raw keys again. Both a
// resize and a continue leave the picture on the terminal unknown: they
// only note it (terminal_change.h), and the console paints the whole model
// again at its next flush or while it waits for a key, once for a whole
// burst of them.
#pragma once

#include <csignal>

namespace rtl::console {

// ttyFd: the terminal whose mode we set; outFd: where the picture goes, and
// whether it takes control sequences (the restore sequence at a stop).
void InstallTerminalSignals(int ttyFd, int outFd, bool sequences);

// The signals that end a wait for keys.
void AddTerminalChangeSignals(sigset_t& set);

}  // namespace rtl::console
