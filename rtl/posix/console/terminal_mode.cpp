#include "rtl/posix/console/terminal_mode.h"

#include <termios.h>
#include <unistd.h>

#include <csignal>

#include "rtl/posix/console/typed_ahead.h"
#include "rtl/posix/eintr_retry.h"

namespace rtl::console::terminal_mode {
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

}  // namespace

bool EnterRaw(int fd) {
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
  // No output processing: the renderers send CR LF themselves, and a write
  // then passes the driver in one piece instead of one more per line feed.
  mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  mode.c_cc[VQUIT] = _POSIX_VDISABLE;
  mode.c_cc[VSUSP] = _POSIX_VDISABLE;
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  KeepRawMode(mode);
  if (::tcsetattr(fd, TCSANOW, &mode) != 0) return false;
  if (first) typed_ahead::NoteAtRawMode(fd, savedMode);
  return true;
}

void Restore() {
  if (!modeSaved) return;
  // Also called from signal handlers: tcsetattr is async-signal-safe, and
  // TCSANOW does not wait for the output to drain.
  RetryOnEintr([] { return ::tcsetattr(savedFd, TCSANOW, &savedMode); });
  modeSaved = 0;
}

void ForStop() {
  if (modeSaved) ::tcsetattr(savedFd, TCSANOW, &savedMode);
}

void AfterStop() {
  if (modeSaved && rawSet) ::tcsetattr(savedFd, TCSANOW, &rawMode);
}

bool InForeground(int fd) { return ::tcgetpgrp(fd) == ::getpgrp(); }

bool NewlineReturns(int fd) {
  struct termios mode {};
  if (::tcgetattr(fd, &mode) != 0) return false;
  return (mode.c_oflag & OPOST) != 0 && (mode.c_oflag & ONLCR) != 0;
}

}  // namespace rtl::console::terminal_mode
