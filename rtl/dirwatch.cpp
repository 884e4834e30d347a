#include "rtl/dirwatch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <ctime>

#include "rtl/ctrlbreak.h"
#include "rtl/dosfile.h"
#include "rtl/dosname.h"
#include "rtl/ticks.h"

namespace rtl {
namespace {

bool watchAvailable = true;
int watchFd = -1;
// A child of fork shares its parent's watch and would take the parent's
// events, so each process makes its own.
pid_t watchOwner = 0;
// The watch of the file the wait is for; -1 for none.
int watchedFile = -1;
// When a change last ended a sleep (monotonic ms); 0 before the first.
std::int64_t lastChangeMs = 0;

// The file losing its name (deleted, or another renamed over it) first
// changes its link count, which is what the wait wakes for; it is gone a
// moment later or has been renamed away.
constexpr std::uint32_t kFileChanges = IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

std::int64_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

int OwnWatch() {
  if (watchFd >= 0 && watchOwner == ::getpid()) return watchFd;
  if (watchFd >= 0) ::close(watchFd);  // the parent's: it lives on there
  watchFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  watchOwner = ::getpid();
  watchedFile = -1;
  return watchFd;
}

// What one event says about the watched file, given what came before it.
Woken Weigh(const inotify_event& event, Woken sofar) {
  if ((event.mask & IN_Q_OVERFLOW) != 0) return sofar == Woken::TimeUp ? Woken::NameChanged : sofar;
  // Any change of the watched lock file, its link count first of all, may
  // have freed the lock: the creation is worth trying at once.
  return event.wd == watchedFile ? Woken::NameGone : sofar;
}

// Reads every waiting event.
Woken Drain(int fd) {
  alignas(inotify_event) char events[4096];
  Woken seen = Woken::TimeUp;
  for (;;) {
    const ssize_t n = ::read(fd, events, sizeof events);
    if (n <= 0) return seen;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      seen = Weigh(*event, seen);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

bool Watching() {
  return watchAvailable && watchFd >= 0 && watchOwner == ::getpid() && watchedFile >= 0;
}

// Waits up to ms for an event about the watched file; events of files
// watched before it are read and dropped.
Woken WaitForFile(int ms) {
  const std::int64_t deadline = NowMs() + ms;
  for (;;) {
    const std::int64_t left = deadline - NowMs();
    if (left <= 0 || BreakPending) return Woken::TimeUp;
    pollfd waitFor{watchFd, POLLIN, 0};
    // The Ctrl-C handler has no SA_RESTART, so the poll returns at once on it.
    if (::poll(&waitFor, 1, static_cast<int>(left)) <= 0) return Woken::TimeUp;
    const Woken seen = Drain(watchFd);
    if (seen != Woken::TimeUp) return seen;
  }
}

}  // namespace

bool WatchEntry(const String& name) {
  if (!watchAvailable) return false;
  const int fd = OwnWatch();
  if (fd < 0) return false;
  Drain(fd);
  const dos::CName path(dos::ResolveName(name));
  // The link itself, not what it points at: a lock file is the entry.
  watchedFile = inotify_add_watch(fd, path.text, kFileChanges | IN_DONT_FOLLOW);
  return watchedFile >= 0;
}

Woken SleepUntilChange(int ms) {
  if (!Watching()) {
    SleepMs(ms);
    return Woken::TimeUp;
  }
  // Changes that come thick and fast are looked at every few milliseconds.
  const std::int64_t sinceChange = NowMs() - lastChangeMs;
  if (lastChangeMs != 0 && sinceChange < kQuietGapMs) {
    SleepMs(static_cast<int>(kQuietGapMs - sinceChange));
  }
  const Woken seen = WaitForFile(ms);
  if (seen != Woken::TimeUp) lastChangeMs = NowMs();
  return seen;
}

void SetDirWatchForTest(bool available) { watchAvailable = available; }

}  // namespace rtl
