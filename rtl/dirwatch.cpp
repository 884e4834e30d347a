#include "rtl/dirwatch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <ctime>
#include <string_view>

#include "rtl/ctrlbreak.h"
#include "rtl/dosname.h"
#include "rtl/ticks.h"

namespace rtl {
namespace {

bool watchAvailable = true;
int watchFd = -1;
// A child of fork shares its parent's watch and would take the parent's
// events, so each process makes its own.
pid_t watchOwner = 0;
// The directory and the name the wait is for.
int watchedDir = -1;
char watchedName[256] = {};
// When a change last ended a sleep (monotonic ms); 0 before the first.
std::int64_t lastChangeMs = 0;

// What another program's lock or unlock does to the directory.
constexpr std::uint32_t kEntryChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr std::uint32_t kEntryGone = IN_DELETE | IN_MOVED_FROM;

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
  return watchFd;
}

// What one event says about the watched name, given what came before it.
Woken Weigh(const inotify_event& event, Woken sofar) {
  if ((event.mask & IN_Q_OVERFLOW) != 0) return sofar == Woken::TimeUp ? Woken::NameChanged : sofar;
  if (event.wd != watchedDir || event.len == 0) return sofar;
  // Names are compared as the file services find them, whatever their case.
  if (!dos::EqualIgnoringCase(event.name, watchedName)) return sofar;
  return (event.mask & kEntryGone) != 0 ? Woken::NameGone : Woken::NameChanged;
}

// Reads every waiting event; the last one about the watched name counts.
Woken Drain(int fd) {
  alignas(inotify_event) static char events[16384];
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

bool Watching() { return watchAvailable && watchFd >= 0 && watchOwner == ::getpid(); }

// Waits up to ms for an event about the watched name. Events about other
// entries are read and dropped, then left to pile up for kQuietGapMs, so a
// busy directory costs a wake-up every few milliseconds at most.
Woken WaitForName(int ms) {
  const std::int64_t deadline = NowMs() + ms;
  for (;;) {
    const std::int64_t left = deadline - NowMs();
    if (left <= 0 || BreakPending) return Woken::TimeUp;
    pollfd waitFor{watchFd, POLLIN, 0};
    // The Ctrl-C handler has no SA_RESTART, so the poll returns at once on it.
    if (::poll(&waitFor, 1, static_cast<int>(left)) <= 0) return Woken::TimeUp;
    const Woken seen = Drain(watchFd);
    if (seen != Woken::TimeUp) return seen;
    SleepMs(kQuietGapMs);
  }
}

}  // namespace

bool WatchDirectoryOf(const String& name) {
  if (!watchAvailable) return false;
  const int fd = OwnWatch();
  if (fd < 0) return false;
  const std::string_view whole = name.view();
  const std::size_t start = dos::LastComponentStart(whole);
  const dos::CName dir(start == 0 ? std::string_view(".") : whole.substr(0, start));
  const int wd = inotify_add_watch(fd, dir.text, kEntryChanges);
  if (wd < 0) return false;
  watchedDir = wd;
  const dos::CName last(whole.substr(start));
  std::memcpy(watchedName, last.text, sizeof watchedName);
  Drain(fd);
  return true;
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
  const Woken seen = WaitForName(ms);
  if (seen != Woken::TimeUp) lastChangeMs = NowMs();
  return seen;
}

void SetDirWatchForTest(bool available) { watchAvailable = available; }

}  // namespace rtl
