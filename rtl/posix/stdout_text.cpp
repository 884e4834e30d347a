#include "rtl/stdout_text.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <string_view>

#include "rtl/ctrlbreak.h"
#include "rtl/decimal.h"
#include "rtl/monotonic.h"
#include "rtl/posix/doserror.h"
#include "rtl/posix/terminating_signals.h"

namespace rtl {
namespace {

volatile std::sig_atomic_t neverWait = 0;
// The end of the grace that a Ctrl-C leaves the output; only touched
// outside signal handlers.
bool graceStarted = false;
std::int64_t graceEndNs = 0;

// Where a descriptor of our own cannot be had, the shared one is written
// in pieces this small, each after a poll has found room.
constexpr std::size_t kPolledPiece = 512;

// How the bytes reach fd.
enum class Route {
  Direct,  // a file or a device that never keeps a writer waiting
  Own,     // a non-blocking description of fd's pipe or terminal
  Polled,  // fd itself, in small pieces after a poll
};

// Where and how the bytes go: fd, or own when the route has one.
struct Target {
  int fd = -1;
  Route route = Route::Direct;
  int own = -1;
};

// The route of the console's descriptor, decided once. A signal handler
// that writes while it is being changed decides afresh, as for any other
// descriptor.
Target kept;
volatile std::sig_atomic_t keptReady = 0;

bool IsPtyMaster(int fd) {
  unsigned int number = 0;
  return ::ioctl(fd, TIOCGPTN, &number) == 0;  // reopening a master makes a new pty
}

// "/proc/self/fd/N", built by hand: this runs in signal handlers too.
void ProcFdPath(int fd, char (&path)[32]) {
  static constexpr std::string_view kPrefix = "/proc/self/fd/";
  const DecimalText text = Decimal(fd);
  const std::string_view number = text.view();
  kPrefix.copy(path, kPrefix.size());
  number.copy(path + kPrefix.size(), number.size());
  path[kPrefix.size() + number.size()] = '\0';
}

// Opening the pipe or terminal afresh gives a description of our own, so
// O_NONBLOCK touches nobody else's. Checked to be the same file.
Route OwnOrPolled(int fd, const struct stat& st, int& own) {
  char path[32];
  ProcFdPath(fd, path);
  own = ::open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (own < 0) return Route::Polled;
  struct stat ownSt {};
  if (::fstat(own, &ownSt) != 0 || ownSt.st_dev != st.st_dev || ownSt.st_ino != st.st_ino ||
      ownSt.st_rdev != st.st_rdev) {
    ::close(own);
    own = -1;
    return Route::Polled;
  }
  return Route::Own;
}

Target Choose(int fd, bool knownTerminal = false) {
  Target target{fd, Route::Direct, -1};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return target;  // the write reports it
  struct termios mode {};
  const bool terminal = S_ISCHR(st.st_mode) && (knownTerminal || ::tcgetattr(fd, &mode) == 0);
  if (!S_ISFIFO(st.st_mode) && !S_ISSOCK(st.st_mode) && !terminal) return target;
  if (S_ISSOCK(st.st_mode) || (terminal && IsPtyMaster(fd))) {
    target.route = Route::Polled;
  } else {
    target.route = OwnOrPolled(fd, st, target.own);
  }
  return target;
}

// The signals that end a wait for room: Ctrl-C and every terminating one,
// even where the caller holds them (nothing is half done while output
// waits, and a held termination would make the wait endless).
sigset_t WaitMask() {
  sigset_t mask;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  sigset_t ending;
  sigemptyset(&ending);
  AddTerminatingSignals(ending);
  sigaddset(&ending, SIGINT);
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sigismember(&ending, sig) == 1) sigdelset(&mask, sig);
  }
  return mask;
}

// Milliseconds the wait may last: -1 for no limit, 0 for none at all.
int AllowedWaitMs() {
  if (neverWait) return 0;
  if (!BreakPending && !BreakPressed) {
    graceStarted = false;
    return -1;
  }
  const std::int64_t now = MonotonicNs();
  if (!graceStarted) {
    graceStarted = true;
    graceEndNs = now + std::int64_t{kBreakGraceMs} * 1000000;
  }
  return static_cast<int>(std::max<std::int64_t>(0, (graceEndNs - now + 999999) / 1000000));
}

// True when fd has room (or an error the write will report); false when the
// ending run gives up on the output.
bool WaitForRoom(int fd) {
  for (;;) {
    pollfd watch{fd, POLLOUT, 0};
    const int allowed = AllowedWaitMs();
    if (allowed == 0) return ::poll(&watch, 1, 0) > 0;  // no mask change: handlers use this
    const sigset_t mask = WaitMask();
    const timespec limit{allowed / 1000, static_cast<long>(allowed % 1000) * 1000000L};
    const int n = ::ppoll(&watch, 1, allowed < 0 ? nullptr : &limit, &mask);
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return true;
    // A timeout ends the grace; an interruption looks at the flags again.
  }
}

dos::DosCode WriteRoute(const Target& target, const char* data, std::size_t count) {
  const int fd = target.route == Route::Own ? target.own : target.fd;
  const bool polled = target.route == Route::Polled;
  while (count > 0) {
    if (polled && !WaitForRoom(fd)) return dos::kOk;
    const std::size_t piece = polled ? std::min(count, kPolledPiece) : count;
    const ssize_t n = ::write(fd, data, piece);
    if (n > 0) {
      data += n;
      count -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitForRoom(fd)) return dos::kOk;
      continue;
    }
    return dos::DosErrorFromErrno(n < 0 ? errno : EIO, dos::Doing::Output);
  }
  return dos::kOk;
}

}  // namespace

void KeepOutputRoute(int fd, bool knownTerminal) {
  keptReady = 0;
  if (kept.own >= 0) ::close(kept.own);
  kept = Target{};
  if (fd < 0) return;
  kept = Choose(fd, knownTerminal);
  keptReady = 1;
}

dos::DosCode WriteOutput(int fd, const char* data, std::size_t count) {
  if (count == 0) return dos::kOk;
  if (keptReady != 0 && fd == kept.fd) return WriteRoute(kept, data, count);
  const Target target = Choose(fd);
  const dos::DosCode result = WriteRoute(target, data, count);
  if (target.own >= 0) ::close(target.own);
  return result;
}

void OutputNeverWaits() { neverWait = 1; }

void WriteStdout(std::string_view text) {
  WriteOutput(STDOUT_FILENO, text.data(), text.size());
}

}  // namespace rtl
