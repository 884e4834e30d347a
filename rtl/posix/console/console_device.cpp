// The console device on POSIX: a terminal through termios and its terminfo
// entry, or a pipe or a file read as it is.
#include "rtl/console/console_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>

#include "rtl/console/terminal_change.h"
#include "rtl/ctrlbreak.h"
#include "rtl/posix/console/terminal_mode.h"
#include "rtl/posix/console/terminal_signals.h"
#include "rtl/posix/console/terminfo.h"
#include "rtl/posix/console/typed_ahead.h"
#include "rtl/posix/doserror.h"
#include "rtl/runerror.h"

namespace rtl::console::device {
namespace {

// A key that cannot be read is no Enter: the error waits in InOutRes for the
// I/O check after the line input, and the input ends here.
long ReadFailed(int err) {
  SetInOutRes(dos::DosErrorFromErrno(err, dos::Doing::Read), CauseInStandardInput());
  return 0;
}

}  // namespace

bool IsDevice(int fd) { return ::isatty(fd) == 1; }

const char* ConsoleKindName() { return "Linux terminals"; }

bool WindowSize(int fd, int& columns, int& rows) {
  struct winsize size {};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return false;
  columns = size.ws_col;
  rows = size.ws_row;
  return true;
}

// The terminal is what TERM names, as its terminfo entry describes it.
Drawing HowToDraw(int fd) {
  const TerminalTraits traits = LookUpTerminal(std::getenv("TERM"), fd);
  return Drawing{traits.speaksEcma48, traits.backColourErase, traits.reportsCursor,
                      traits.abilities};
}

bool EnterRawMode(int fd) { return terminal_mode::EnterRaw(fd); }

void RestoreMode() { terminal_mode::Restore(); }

bool NewlineReturns(int fd) { return terminal_mode::NewlineReturns(fd); }

void WatchTerminalChanges(int modeFd, int outFd, bool sequences) {
  InstallTerminalSignals(modeFd, outFd, sequences);
}

Wait WaitForInput(int fd, int timeoutMs) {
  // Keys kept from the start-up wait as if they were still at the terminal.
  if (typed_ahead::KeptCount(fd) > 0) return BreakPending ? Wait::Break : Wait::Ready;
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
  if (const std::size_t kept = typed_ahead::TakeKept(fd, buf, count); kept > 0) {
    return static_cast<long>(kept);
  }
  for (;;) {
    const ssize_t n = ::read(fd, buf, count);
    if (n >= 0) {
      typed_ahead::UndoTranslation(fd, buf, static_cast<std::size_t>(n));
      return static_cast<long>(n);
    }
    if (errno == EINTR && !BreakPending) continue;
    if (errno == EINTR || errno == EAGAIN) return -1;
    return ReadFailed(errno);
  }
}

bool InputWaiting(int fd) {
  if (typed_ahead::KeptCount(fd) > 0) return true;
  struct pollfd watch {fd, POLLIN, 0};
  return ::poll(&watch, 1, 0) > 0;
}

std::size_t BytesWaiting(int fd) {
  int waiting = 0;
  if (::ioctl(fd, FIONREAD, &waiting) != 0 || waiting < 0) waiting = 0;
  return typed_ahead::KeptCount(fd) + static_cast<std::size_t>(waiting);
}

bool InputIsSeekable(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::lseek(fd, 0, SEEK_CUR) >= 0;
}

void GiveBackInput(int fd, std::size_t count) {
  if (count > 0) ::lseek(fd, -static_cast<off_t>(count), SEEK_CUR);
}

int PeekWaitingByte(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return -1;
  unsigned char byte = 0;
  if (S_ISSOCK(st.st_mode)) {
    return ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 1 ? byte : -1;
  }
  if (!S_ISFIFO(st.st_mode)) return -1;
  // A pipe has no peek of its own: tee copies its next byte into a pipe
  // of ours without taking it.
  static int copy[2] = {-1, -1};
  if (copy[0] < 0 && ::pipe2(copy, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
  if (::tee(fd, copy[1], 1, SPLICE_F_NONBLOCK) != 1) return -1;  // none there yet, or the end
  return ::read(copy[0], &byte, 1) == 1 ? byte : -1;
}

void DiscardTypedKeys(int fd) {
  if (IsDevice(fd)) ::tcflush(fd, TCIFLUSH);
  typed_ahead::Forget(fd);
}

}  // namespace rtl::console::device
