#include "rtl/exitseq.h"

#include <pthread.h>

#include <array>
#include <csignal>
#include <cstring>
#include <string_view>

#include "rtl/ctrlbreak.h"
#include "rtl/runerror.h"
#include "rtl/stdout_text.h"

namespace rtl {
namespace {

constexpr int kMaxCleanups = 8;
// Read by signal handlers, so plain storage and a count that only grows
// after the slot is filled.
std::array<volatile CleanupFn, kMaxCleanups> cleanups{};
volatile std::sig_atomic_t cleanupCount = 0;

// Signals whose default ends the process and that the run lets end it, by
// the termination path. SIGINT is Ctrl-Break; SIGPIPE and SIGXFSZ are
// ignored, so a closed reader or a file size limit is a failed write.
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

void OnBreak(int) {
  BreakPending = 1;
  BreakPressed = 1;
}

// Runs with every terminating signal held, so a second one cannot cut the
// clean-ups short; then dies of its own signal, at once.
void OnTermination(int sig) {
  OutputNeverWaits();
  RunExitCleanups();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
  sigset_t own;
  sigemptyset(&own);
  sigaddset(&own, sig);
  pthread_sigmask(SIG_UNBLOCK, &own, nullptr);
}

void Catch(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  AddTerminatingSignals(action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked read or sleep must notice Ctrl-C
  sigaction(sig, &action, nullptr);
}

}  // namespace

void AddTerminatingSignals(sigset_t& set) {
  for (const int sig : kTerminating) sigaddset(&set, sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaddset(&set, sig);
}

TerminationHeld::TerminationHeld() {
  sigset_t held;
  sigemptyset(&held);
  AddTerminatingSignals(held);
  pthread_sigmask(SIG_BLOCK, &held, &previous);
}

TerminationHeld::~TerminationHeld() { pthread_sigmask(SIG_SETMASK, &previous, nullptr); }

void AtExitSequence(CleanupFn fn) {
  for (int i = 0; i < cleanupCount; ++i) {
    if (cleanups[static_cast<size_t>(i)] == fn) return;
  }
  if (cleanupCount == kMaxCleanups) return;
  cleanups[static_cast<size_t>(cleanupCount)] = fn;
  cleanupCount = cleanupCount + 1;
}

void RemoveExitCleanup(CleanupFn fn) {
  for (int i = 0; i < cleanupCount; ++i) {
    if (cleanups[static_cast<size_t>(i)] != fn) continue;
    for (int j = i; j + 1 < cleanupCount; ++j) {
      cleanups[static_cast<size_t>(j)] = cleanups[static_cast<size_t>(j + 1)];
    }
    cleanupCount = cleanupCount - 1;
    return;
  }
}

void RunExitCleanups() {
  // Take each entry off before running it, so a signal that arrives during
  // the sequence does not run it twice.
  while (cleanupCount > 0) {
    cleanupCount = cleanupCount - 1;
    CleanupFn fn = cleanups[static_cast<size_t>(cleanupCount)];
    if (fn != nullptr) fn();
  }
}

void InstallSignalHandlers() {
  Catch(SIGINT, OnBreak);
  for (const int sig : kTerminating) Catch(sig, OnTermination);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) Catch(sig, OnTermination);
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);  // a file-size limit is a failed write (EFBIG), 101
}

int RunProgram(void (*body)()) {
  int code = 0;
  bool reportLine = false;
  RunErrorLine line{};
  try {
    body();
  } catch (const ProgramExit& exit) {
    code = exit.code();
  } catch (const RunError& error) {
    code = error.code();
    line = FormatRunError(error.code(), error.place());
    reportLine = true;
  } catch (...) {
    code = kUnexpectedFailureCode;
    line = FormatRunError(code, 0);
    reportLine = true;
  }
  // A termination that arrives now is held until the sequence is done, and
  // then ends the run as it would have.
  const TerminationHeld held;
  RunExitCleanups();
  if (reportLine) {
    WriteStdout(std::string_view(line.text, static_cast<std::size_t>(line.length)));
  }
  return code;
}

}  // namespace rtl
