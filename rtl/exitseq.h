// The one exit sequence of the program.
//
// Every way out of the run (the normal end, Halt, a run-time error, Ctrl-Break,
// an end from outside, an exception nobody expected) runs the registered
// clean-ups, newest first, then writes the run-time error line if there is
// one, and yields the exit code. Clean-ups also run where the run is ended
// from outside (a signal handler; the console handler's thread on Windows),
// so each must be async-signal-safe and idempotent.
#pragma once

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

// Installs the handlers of the ways the run is ended from outside (a
// terminating signal; the console window closing, a log-off or a shut-down
// on Windows): each runs the clean-ups (the terminal's mode first, the
// temporary file removed, lock files kept), then the process ends as it
// would have without them. Ctrl-C raises Ctrl-Break; a reader that closed
// the output makes a failed write, never an end.
void InstallSignalHandlers();

// While one lives, an end from outside waits: its handler runs the exit
// sequence at once and ends the run, which must not cut a step short that
// the clean-ups rely on. Holds may nest.
struct TerminationHeld {
  TerminationHeld();
  ~TerminationHeld();
  TerminationHeld(const TerminationHeld&) = delete;
  TerminationHeld& operator=(const TerminationHeld&) = delete;
};

// Runs body under the exit sequence and returns the exit code. With a
// program name, a run that ends with a run-time error, or with an exit
// whose cause has words of its own, ends with the line on standard error
// that says why (rtl/diagnostic.h), after the run-time error line; after a
// run-time error, `leftBehind` then says on standard error what the run
// leaves behind for the next one.
int RunProgram(void (*body)(), std::string_view programName = {},
               void (*leftBehind)() = nullptr);

// Exit code of a run that ended by an exception of no known kind.
inline constexpr int kUnexpectedFailureCode = 217;

}  // namespace rtl
