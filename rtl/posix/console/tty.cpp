#include "rtl/console/tty.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>

#include "rtl/console/terminal_signals.h"
#include "rtl/ctrlbreak.h"
#include "rtl/dosfile.h"
#include "rtl/posix/eintr_retry.h"
#include "rtl/runerror.h"
#include "rtl/stdout_text.h"

namespace rtl::console::tty {
namespace {

// Written once before raw mode starts, read by the restore (also from a
// signal handler): plain storage and a flag set after it is filled.
struct termios savedMode {};
int savedFd = -1;
volatile std::sig_atomic_t modeSaved = 0;
// The raw mode set, for the return from a stop.
struct termios rawMode {};
volatile std::sig_atomic_t rawSet = 0;

void KeepRawMode(const struct termios& mode) {
  rawSet = 0;
  rawMode = mode;
  rawSet = 1;
}

// A key that cannot be read is no Enter: the error waits in InOutRes for the
// I/O check after the line input, and the input ends here.
long ReadFailed(int err) {
  SetInOutRes(dos::DosErrorFromErrno(err, dos::Doing::Read));
  return 0;
}

}  // namespace

bool IsTerminal(int fd) { return ::isatty(fd) == 1; }

const char* ConsoleKindName() { return "Linux terminals"; }

const char* TermName() { return std::getenv("TERM"); }

bool WindowSize(int fd, int& columns, int& rows) {
  struct winsize size {};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return false;
  columns = size.ws_col;
  rows = size.ws_row;
  return true;
}

bool EnterRawMode(int fd) {
  struct termios mode {};
  if (::tcgetattr(fd, &mode) != 0) return false;
  if (!modeSaved) {
    savedMode = mode;
    savedFd = fd;
    modeSaved = 1;
  }
  mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  mode.c_lflag |= ISIG;
  mode.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP);
  mode.c_cc[VQUIT] = _POSIX_VDISABLE;
  mode.c_cc[VSUSP] = _POSIX_VDISABLE;
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  KeepRawMode(mode);
  return ::tcsetattr(fd, TCSANOW, &mode) == 0;
}

void RestoreMode() {
  if (!modeSaved) return;
  // Also called from signal handlers: tcsetattr is async-signal-safe, and
  // TCSANOW does not wait for the output to drain.
  RetryOnEintr([] { return ::tcsetattr(savedFd, TCSANOW, &savedMode); });
  modeSaved = 0;
}

Wait WaitForInput(int fd, int timeoutMs) {
  // SIGINT stays blocked except inside ppoll, so a Ctrl-C between the check
  // and the wait still ends the wait.
  sigset_t blockBreak;
  sigset_t previous;
  sigemptyset(&blockBreak);
  sigaddset(&blockBreak, SIGINT);
  AddTerminalChangeSignals(blockBreak);
  ::pthread_sigmask(SIG_BLOCK, &blockBreak, &previous);
  Wait result = Wait::Break;
  while (!BreakPending) {
    // A change counts once its burst of signals is over; until then the
    // wait goes on, for the keys and for the rest of the burst.
    int waitMs = timeoutMs;
    bool settling = false;
    if (TerminalChangePending()) {
      const int left = TerminalChangeSettlesInMs();
      if (left == 0) {
        result = Wait::TerminalChanged;
        break;
      }
      settling = waitMs < 0 || left < waitMs;
      if (settling) waitMs = left;
    }
    struct pollfd watch {fd, POLLIN, 0};
    struct timespec limit {waitMs / 1000, static_cast<long>(waitMs % 1000) * 1000000L};
    const int n = ::ppoll(&watch, 1, waitMs < 0 ? nullptr : &limit, &previous);
    if (n < 0 && errno == EINTR) continue;  // some other signal; Ctrl-C ends the loop
    if (n == 0 && settling) continue;
    // A broken input counts as ready: the read then reports its end.
    result = n == 0 ? Wait::TimedOut : Wait::Ready;
    break;
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return result;
}

long ReadSome(int fd, unsigned char* buf, std::size_t count) {
  for (;;) {
    const ssize_t n = ::read(fd, buf, count);
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR && !BreakPending) continue;
    if (errno == EINTR || errno == EAGAIN) return -1;
    return ReadFailed(errno);
  }
}

void DiscardTypedKeys(int fd) {
  if (IsTerminal(fd)) ::tcflush(fd, TCIFLUSH);
}

int WriteAll(int fd, const char* data, std::size_t count) {
  // Never a blocked write: Ctrl-C and the signals must end a run whose
  // reader stopped reading.
  return WriteOutput(fd, data, count);
}

bool NewlineReturns(int fd) {
  struct termios mode {};
  if (::tcgetattr(fd, &mode) != 0) return false;
  return (mode.c_oflag & OPOST) != 0 && (mode.c_oflag & ONLCR) != 0;
}

void ModeForStop() {
  if (modeSaved) ::tcsetattr(savedFd, TCSANOW, &savedMode);
}

void ModeAfterStop() {
  if (modeSaved && rawSet) ::tcsetattr(savedFd, TCSANOW, &rawMode);
}

bool InForeground(int fd) { return ::tcgetpgrp(fd) == ::getpgrp(); }

void WriteBestEffort(int fd, const char* data, std::size_t count) {
  [[maybe_unused]] const ssize_t n = ::write(fd, data, count);
}

}  // namespace rtl::console::tty
