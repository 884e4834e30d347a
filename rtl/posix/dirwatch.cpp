#include "rtl/dirwatch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "rtl/ctrlbreak.h"
#include "rtl/dirwatch_system.h"
#include "rtl/dosfile.h"
#include "rtl/dospath.h"
#include "rtl/monotonic.h"
#include "rtl/posix/held_directory.h"

namespace rtl {
namespace {

int watchFd = -1;
// A child of fork shares its parent's watch and would take the parent's
// events, so each process makes its own.
pid_t watchOwner = 0;
// The watch of the file the wait is for; -1 for none.
int watchedFile = -1;

// The file losing its name (deleted, or another renamed over it) changes
// its link count first; a moment later, once the name is gone, the file
// goes too. A file renamed away moves.
constexpr std::uint32_t kFileChanges = IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr std::uint32_t kFileGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED;
// How long a change of the link count waits for the file's going.
constexpr int kGoneFollowsMs = 2;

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
  if (event.wd != watchedFile || sofar == Woken::NameGone) return sofar;
  return (event.mask & kFileGone) != 0 ? Woken::NameGone : Woken::NameChanged;
}

// Reads every waiting event.
Woken Drain(int fd) {
  alignas(inotify_event) char events[4096];
  Woken seen = Woken::TimeUp;
  for (;;) {
    const ssize_t n = ::read(fd, events, sizeof events);
    if (n <= 0) return seen;
    for (ssize_t at = 0; at < n;) {
      // Copied out rather than cast: the compiler of a machine that wants
      // its words aligned cannot know that the kernel aligns each event.
      inotify_event event{};
      std::memcpy(&event, events + at, sizeof event);
      seen = Weigh(event, seen);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
    }
  }
}

}  // namespace

bool dirwatch::Watching() {
  return available && watchFd >= 0 && watchOwner == ::getpid() && watchedFile >= 0;
}

// Events of files watched before it are read and dropped. A change of the
// link count alone waits a moment longer for the file's going, which tells
// that the name is free.
Woken dirwatch::WaitForWatchedFile(int ms) {
  std::int64_t deadline = MonotonicMs() + ms;
  Woken seen = Woken::TimeUp;
  for (;;) {
    const std::int64_t left = deadline - MonotonicMs();
    if (left <= 0 || BreakPending) return seen;
    pollfd waitFor{watchFd, POLLIN, 0};
    // The Ctrl-C handler has no SA_RESTART, so the poll returns at once on it.
    if (::poll(&waitFor, 1, static_cast<int>(left)) <= 0) return seen;
    const Woken now = Drain(watchFd);
    if (now == Woken::NameGone) return now;
    if (now == Woken::NameChanged && seen == Woken::TimeUp) {
      seen = now;
      deadline = std::min(deadline, MonotonicMs() + kGoneFollowsMs);
    }
  }
}

bool WatchEntry(const String& name) {
  if (!dirwatch::available) return false;
  const int fd = OwnWatch();
  if (fd < 0) return false;
  Drain(fd);
  const dos::CName path(dos::ResolveName(name));
  // The link itself, not what it points at: a lock file is the entry.
  watchedFile = inotify_add_watch(fd, sys::OnDisk(path.text), kFileChanges | IN_DONT_FOLLOW);
  return watchedFile >= 0;
}

}  // namespace rtl
