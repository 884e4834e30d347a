// Ctrl-Break of DOS is Ctrl-C here (SIGINT; on Windows the console's Ctrl-C
// and Ctrl-Break): the handler only raises a flag, and the file and console
// layers act on it at their next operation.
#pragma once

#include <csignal>

namespace rtl {

extern volatile std::sig_atomic_t BreakPending;
// Raised with BreakPending and never lowered: every Ctrl-C ends the run, so
// from then on no output waits long for a reader (see WriteOutput).
extern volatile std::sig_atomic_t BreakPressed;

inline constexpr int kBreakExitCode = 255;

// A Ctrl-C noticed during a file operation ends the run with 255 and no
// run-time error line.
void CheckBreakInFileOp();

}  // namespace rtl
