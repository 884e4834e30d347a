#include "rtl/posix/console/terminal_signals.h"

#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "rtl/console/terminal_change.h"
#include "rtl/posix/console/restore_sequence.h"
#include "rtl/posix/console/terminal_mode.h"

namespace rtl::console {
namespace {

volatile std::sig_atomic_t continues = 0;  // counts the SIGCONTs
int modeFd = -1;
int pictureFd = -1;
bool restoreSequences = false;

void Catch(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // A resize in the middle of a file write must not fail it.
  action.sa_flags = SA_RESTART;
  sigaction(sig, &action, nullptr);
}

void OnResize(int) {
  const int saved = errno;
  NoteTerminalChange();
  errno = saved;
}

void OnContinue(int) {
  const int saved = errno;
  // Put in the background the terminal is the shell's; raw keys come back
  // with the continue that brings us to the front.
  if (modeFd >= 0 && terminal_mode::InForeground(modeFd)) terminal_mode::AfterStop();
  continues = continues + 1;
  NoteTerminalChange();
  errno = saved;
}

void OnStop(int sig) {
  const int saved = errno;
  if (restoreSequences) {
    // One attempt: what the terminal takes of it is enough.
    const std::string_view restore = TerminalRestoreSequence();
    [[maybe_unused]] const ssize_t n = ::write(pictureFd, restore.data(), restore.size());
  }
  terminal_mode::ForStop();
  const std::sig_atomic_t continuesBefore = continues;
  // Stop for real: the default action, with the signal let through.
  std::signal(sig, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, sig);
  pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
  std::raise(sig);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  Catch(sig, OnStop);
  // Continued, and SIGCONT's handler has taken raw keys again; or the
  // kernel dropped the stop (no shell to continue us: an orphaned process
  // group), and the run goes on as before. Either way the restore reset
  // the colours the renderer counts on.
  if (continues == continuesBefore) terminal_mode::AfterStop();
  NoteTerminalChange();
  errno = saved;
}

}  // namespace

void InstallTerminalSignals(int ttyFd, int outFd, bool sequences) {
  modeFd = ttyFd;
  pictureFd = outFd;
  restoreSequences = sequences;
  ForgetTerminalChanges();
  Catch(SIGWINCH, OnResize);
  Catch(SIGCONT, OnContinue);
  Catch(SIGTSTP, OnStop);
}

void AddTerminalChangeSignals(sigset_t& set) {
  sigaddset(&set, SIGWINCH);
  sigaddset(&set, SIGCONT);
}

}  // namespace rtl::console
