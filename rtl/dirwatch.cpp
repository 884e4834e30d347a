#include "rtl/dirwatch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstddef>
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

// What another program's lock or unlock does to the directory.
constexpr std::uint32_t kEntryChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

int OwnWatch() {
  if (watchFd >= 0 && watchOwner == ::getpid()) return watchFd;
  if (watchFd >= 0) ::close(watchFd);  // the parent's: it lives on there
  watchFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  watchOwner = ::getpid();
  return watchFd;
}

// Reads the events that are waiting, so the next sleep waits for new ones.
void Drain(int fd) {
  alignas(inotify_event) char events[4096];
  while (::read(fd, events, sizeof events) > 0) {
  }
}

bool Watching() { return watchAvailable && watchFd >= 0 && watchOwner == ::getpid(); }

}  // namespace

bool WatchDirectoryOf(const String& name) {
  if (!watchAvailable) return false;
  const int fd = OwnWatch();
  if (fd < 0) return false;
  const std::string_view whole = name.view();
  const std::size_t start = dos::LastComponentStart(whole);
  const dos::CName dir(start == 0 ? std::string_view(".") : whole.substr(0, start));
  if (inotify_add_watch(fd, dir.text, kEntryChanges) < 0) return false;
  Drain(fd);
  return true;
}

void SleepUntilChange(int ms) {
  if (!Watching()) {
    SleepMs(ms);
    return;
  }
  if (BreakPending) return;
  pollfd waitFor{watchFd, POLLIN, 0};
  // The Ctrl-C handler has no SA_RESTART, so the poll returns at once on it.
  if (::poll(&waitFor, 1, ms) > 0) Drain(watchFd);
}

void SetDirWatchForTest(bool available) { watchAvailable = available; }

}  // namespace rtl
