#include "rtl/exitseq.h"

#include <pthread.h>

#include <csignal>

#include "rtl/ctrlbreak.h"
#include "rtl/exitseq_system.h"
#include "rtl/stdout_text.h"

namespace rtl {
namespace {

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

void InstallSignalHandlers() {
  Catch(SIGINT, OnBreak);
  for (const int sig : kTerminating) Catch(sig, OnTermination);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) Catch(sig, OnTermination);
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);  // a file-size limit is a failed write (EFBIG), 101
}

void AfterExitSequence() {}

}  // namespace rtl
