// The one exit sequence of the program.
//
// Every way out of the run (the normal end, Halt, a run-time error, Ctrl-Break,
// a signal that ends the process, an exception nobody expected) runs the registered
// clean-ups, newest first, then writes the run-time error line if there is
// one, and yields the exit code. Clean-ups also run from signal handlers, so
// each must be async-signal-safe and idempotent.
#pragma once

#include <csignal>
#include <string_view>

namespace rtl {

using CleanupFn = void (*)();

// Registers a clean-up; registering the same function twice keeps one entry.
// A clean-up that finds no room (a few are foreseen) ends the run with the
// run-time error kUnexpectedFailureCode instead of being left out.
void AtExitSequence(CleanupFn fn);
void RemoveExitCleanup(CleanupFn fn);

// Runs every registered clean-up once (newest first) and forgets them.
void RunExitCleanups();

// The signals that take the termination path: every catchable signal whose
// default is to end the process (SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM,
// SIGSEGV, the real-time signals, ...), except SIGINT, which is Ctrl-Break,
// and the two the run ignores, SIGPIPE and SIGXFSZ.
#ifndef _WIN32
void AddTerminatingSignals(sigset_t& set);
#endif

// Installs the handlers: each terminating signal runs the clean-ups (the
// terminal's mode first, the temporary file removed, lock files kept), then
// the process dies of that same signal; SIGINT raises Ctrl-Break. Ignores
// SIGPIPE.
void InstallSignalHandlers();

// While one lives, the terminating signals wait: their handler runs the exit
// sequence at once and dies, which must not cut a step short that the
// clean-ups rely on.
#ifdef _WIN32
using HeldSignalMask = int;  // a lock is held instead of a signal mask
#else
using HeldSignalMask = sigset_t;
#endif
struct TerminationHeld {
  HeldSignalMask previous;
  TerminationHeld();
  ~TerminationHeld();
  TerminationHeld(const TerminationHeld&) = delete;
  TerminationHeld& operator=(const TerminationHeld&) = delete;
};

// Runs body under the exit sequence and returns the exit code. With a
// program name, a run that ends with a run-time error, or with an exit
// whose cause has words of its own, ends with the line on standard error
// that says why (rtl/diagnostic.h), after the run-time error line.
int RunProgram(void (*body)(), std::string_view programName = {});

// Exit code of a run that ended by an exception of no known kind.
inline constexpr int kUnexpectedFailureCode = 217;

}  // namespace rtl
