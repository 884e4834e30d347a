/*
 * Folds a burst of terminal changes into one repaint: a handler stamps the times and raises a
 * flag, and the console polls that flag and takes it once the burst has settled.
 */
#include "rtl/console/terminal_change.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>

#include "rtl/monotonic.h"

namespace rtl::console {
namespace {

volatile std::sig_atomic_t changed = 0;
std::atomic<std::int64_t> burstStartMs{0};
std::atomic<std::int64_t> lastChangeMs{0};
static_assert(std::atomic<std::int64_t>::is_always_lock_free,
              "the times are written by signal handlers");

}  // namespace

// The monotonic clock is clock_gettime underneath, which a signal handler
// may call.
void NoteTerminalChange() {
  const std::int64_t now = MonotonicMs();
  if (changed == 0) burstStartMs = now;
  lastChangeMs = now;
  changed = 1;
}

bool TerminalChangePending() { return changed != 0; }

int TerminalChangeSettlesInMs() {
  if (changed == 0) return 0;
  // With a burst begun at 0 and its last change at 990, the cap of 1000 wins over 1020, so a
  // steady flood cannot hold the painting back.
  const std::int64_t left =
      std::min(lastChangeMs + kQuietMs, burstStartMs + kLongestMs) - MonotonicMs();
  return left > 0 ? static_cast<int>(left) : 0;
}

bool TakeTerminalChange() {
  if (changed == 0 || TerminalChangeSettlesInMs() > 0) return false;
  changed = 0;
  return true;
}

void ForgetTerminalChanges() { changed = 0; }

}  // namespace rtl::console
