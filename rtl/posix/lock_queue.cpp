// The queue of a directory's lock files on POSIX: an exclusive flock(2) of
// the directory, through a descriptor of its own. The kernel keeps the
// waiters of an flock in order and wakes only the next one at each release,
// and a run that ends, however it ends, closes its descriptor and with it
// its place. Every program of ours that waits for a lock file of the
// directory flocks the same directory, and nothing else of ours flocks a
// directory, so the queue is never held against itself.
#include "rtl/lock_queue.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

#include "rtl/ctrlbreak.h"
#include "rtl/dospath.h"
#include "rtl/posix/sys.h"

namespace rtl {
namespace {

// A blocking flock has no time limit of its own, so a timer cuts it short
// with a signal to the waiting thread, whose handler (installed without
// SA_RESTART for the wait alone) does nothing else. SIGURG is ignored by default, comes to no
// process that holds no socket, and is none of the terminating signals, so
// it needs no part in the exit sequence; one that arrives after the wait
// is ignored again.
constexpr int kTimeUpSignal = SIGURG;
// Should the timer go off in the moment before the flock begins to wait, it
// goes off again this soon after.
constexpr long kAgainMs = 50;

void OnTimeUp(int) {}

timespec Span(long ms) { return timespec{ms / 1000, (ms % 1000) * 1000000L}; }

// The timer of one wait, and the handler of its signal, for as long as the
// wait lasts.
class TimeLimit {
 public:
  explicit TimeLimit(int ms) {
    struct sigaction action {};
    action.sa_handler = OnTimeUp;
    sigemptyset(&action.sa_mask);
    handled_ = ::sigaction(kTimeUpSignal, &action, &before_) == 0;
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = kTimeUpSignal;
    event._sigev_un._tid = ::gettid();  // sigev_notify_thread_id, which older headers lack
    made_ = handled_ && ::timer_create(CLOCK_MONOTONIC, &event, &timer_) == 0;
    const itimerspec when{Span(kAgainMs), Span(ms)};
    armed_ = made_ && ::timer_settime(timer_, 0, &when, nullptr) == 0;
  }
  ~TimeLimit() {
    if (made_) ::timer_delete(timer_);
    if (handled_) ::sigaction(kTimeUpSignal, &before_, nullptr);
  }
  TimeLimit(const TimeLimit&) = delete;
  TimeLimit& operator=(const TimeLimit&) = delete;

  bool Armed() const { return armed_; }

 private:
  struct sigaction before_ {};
  timer_t timer_{};
  bool handled_ = false;
  bool made_ = false;
  bool armed_ = false;
};

Turn TurnOf(int flocked) {
  if (flocked == 0) return Turn::Taken;
  return errno == EWOULDBLOCK || errno == EINTR ? Turn::NotYet : Turn::None;
}

}  // namespace

QueuePlace JoinQueue(const String& lockName) {
  const dos::CName dir(dos::DirectoryToOpen(lockName.view()));
  return sys::Open(dir.text, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

Turn TakeTurn(QueuePlace place, int ms) {
  if (place == kNoPlace) return Turn::None;
  if (ms <= 0 || BreakPending) return TurnOf(sys::Flock(place, LOCK_EX | LOCK_NB));
  const TimeLimit limit(ms);
  // Without a limit the wait could outlast every bound of the lock's own.
  if (!limit.Armed()) return Turn::None;
  return TurnOf(sys::Flock(place, LOCK_EX));
}

void LeaveQueue(QueuePlace place) {
  if (place != kNoPlace) sys::CloseDirectory(place);
}

}  // namespace rtl
