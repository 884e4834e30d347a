/*
 * Adds a fixed table of signals and the real-time range to a set that the caller must have
 * initialised.
 */
#include "rtl/posix/terminating_signals.h"

namespace rtl {
namespace {

constexpr int kTerminating[] = {
    SIGHUP,  SIGQUIT, SIGILL,    SIGTRAP,   SIGABRT, SIGBUS,  SIGFPE, SIGUSR1, SIGSEGV,
    SIGUSR2, SIGALRM, SIGTERM,   SIGXCPU,   SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

}  // namespace

void AddTerminatingSignals(sigset_t& set) {
  for (const int sig : kTerminating) sigaddset(&set, sig);
  // The C library may compute these bounds at run time, so they cannot go in the constexpr table.
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaddset(&set, sig);
}

}  // namespace rtl
