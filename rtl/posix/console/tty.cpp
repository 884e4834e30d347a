#include "rtl/console/tty.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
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

// Keys typed before raw mode began were taken in by the mode found, and
// that mode's input translation (ICRNL turns the Enter key's CR into a line
// feed, INLCR the other way) is undone on the bytes waiting at the switch,
// so an Enter typed ahead is still Enter. A Ctrl-J typed ahead under ICRNL
// cannot be told from it and counts as Enter too.
struct TypedAhead {
  int fd = -1;
  std::size_t left = 0;  // bytes still to read that the mode found took in
  bool crBecameLf = false;
  bool lfBecameCr = false;
};
TypedAhead typedAhead;

void NoteTypedAhead(int fd, const struct termios& found) {
  int waiting = 0;
  if (::ioctl(fd, FIONREAD, &waiting) != 0 || waiting <= 0) return;
  const tcflag_t in = found.c_iflag;
  typedAhead.fd = fd;
  typedAhead.left = static_cast<std::size_t>(waiting);
  typedAhead.crBecameLf = (in & ICRNL) != 0 && (in & IGNCR) == 0;
  typedAhead.lfBecameCr = (in & INLCR) != 0;
}

unsigned char AsTyped(unsigned char byte) {
  if (byte == '\n' && typedAhead.crBecameLf) return '\r';
  if (byte == '\r' && typedAhead.lfBecameCr) return '\n';
  return byte;
}

void UndoCookedTranslation(int fd, unsigned char* buf, std::size_t count) {
  if (fd != typedAhead.fd) return;
  const std::size_t cooked = std::min(count, typedAhead.left);
  for (std::size_t i = 0; i < cooked; ++i) buf[i] = AsTyped(buf[i]);
  typedAhead.left -= cooked;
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
  const bool first = !modeSaved;
  if (first) {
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
  if (::tcsetattr(fd, TCSANOW, &mode) != 0) return false;
  // Counted after the switch: in canonical mode the count would stop at the
  // last complete line.
  if (first) NoteTypedAhead(fd, savedMode);
  return true;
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
    if (TerminalChangePending()) {
      result = Wait::TerminalChanged;
      break;
    }
    struct pollfd watch {fd, POLLIN, 0};
    struct timespec limit {timeoutMs / 1000, static_cast<long>(timeoutMs % 1000) * 1000000L};
    const int n = ::ppoll(&watch, 1, timeoutMs < 0 ? nullptr : &limit, &previous);
    if (n < 0 && errno == EINTR) continue;  // some other signal; Ctrl-C ends the loop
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
    if (n >= 0) {
      UndoCookedTranslation(fd, buf, static_cast<std::size_t>(n));
      return static_cast<long>(n);
    }
    if (errno == EINTR && !BreakPending) continue;
    if (errno == EINTR || errno == EAGAIN) return -1;
    return ReadFailed(errno);
  }
}

void DiscardTypedKeys(int fd) {
  if (IsTerminal(fd)) ::tcflush(fd, TCIFLUSH);
  if (fd == typedAhead.fd) typedAhead.left = 0;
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
