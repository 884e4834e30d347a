// The signals that take the termination path: every catchable signal whose
// default is to end the process (SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM,
// SIGSEGV, the real-time signals, ...), except SIGINT, which is Ctrl-Break,
// and the two the run ignores, SIGPIPE and SIGXFSZ (a closed reader or a
// file size limit is a failed write).
#pragma once

#include <csignal>

namespace rtl {

void AddTerminatingSignals(sigset_t& set);

}  // namespace rtl
