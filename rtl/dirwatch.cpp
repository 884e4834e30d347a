// The sleep of the lock wait, the same on every system: without a watch a
// plain sleep; with one, the system's wait for the watched file, never
// returning for a change sooner than kQuietGapMs after its last return for
// one.
#include <cstdint>

#include "rtl/dirwatch.h"
#include "rtl/dirwatch_system.h"
#include "rtl/monotonic.h"
#include "rtl/ticks.h"

namespace rtl {
namespace {

// When a change last ended a sleep (monotonic ms); 0 before the first.
std::int64_t lastChangeMs = 0;

}  // namespace

bool dirwatch::available = true;

Woken SleepUntilChange(int ms) {
  if (!dirwatch::Watching()) {
    SleepMs(ms);
    return Woken::TimeUp;
  }
  // Changes that come thick and fast are looked at every few milliseconds.
  const std::int64_t sinceChange = MonotonicMs() - lastChangeMs;
  if (lastChangeMs != 0 && sinceChange < kQuietGapMs) {
    SleepMs(static_cast<int>(kQuietGapMs - sinceChange));
  }
  const Woken seen = dirwatch::WaitForWatchedFile(ms);
  if (seen != Woken::TimeUp) lastChangeMs = MonotonicMs();
  return seen;
}

void SetDirWatchForTest(bool available) { dirwatch::available = available; }

}  // namespace rtl
