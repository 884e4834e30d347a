#include "rtl/exitseq.h"

#include <pthread.h>

#include <csignal>

#include "rtl/ctrlbreak.h"
#include "rtl/exitseq_system.h"
#include "rtl/posix/terminating_signals.h"
#include "rtl/stdout_text.h"

namespace rtl {
namespace {

// What the outermost TerminationHeld of this thread found, given back when
// it ends; the holds inside it find the signals held already.
thread_local int holdDepth = 0;
thread_local sigset_t maskBeforeHold;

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

// held: the terminating signals, which wait while a handler runs.
void Catch(int sig, void (*handler)(int), const sigset_t& held) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_mask = held;
  action.sa_flags = 0;  // no SA_RESTART: a blocked read or sleep must notice Ctrl-C
  sigaction(sig, &action, nullptr);
}

}  // namespace

TerminationHeld::TerminationHeld() {
  if (holdDepth++ > 0) return;
  sigset_t held;
  sigemptyset(&held);
  AddTerminatingSignals(held);
  pthread_sigmask(SIG_BLOCK, &held, &maskBeforeHold);
}

TerminationHeld::~TerminationHeld() {
  if (--holdDepth > 0) return;
  pthread_sigmask(SIG_SETMASK, &maskBeforeHold, nullptr);
}

void InstallSignalHandlers() {
  sigset_t terminating;
  sigemptyset(&terminating);
  AddTerminatingSignals(terminating);
  Catch(SIGINT, OnBreak, terminating);
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sigismember(&terminating, sig) == 1) Catch(sig, OnTermination, terminating);
  }
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);  // a file-size limit is a failed write (EFBIG), 101
}

void AfterExitSequence() {}

}  // namespace rtl
