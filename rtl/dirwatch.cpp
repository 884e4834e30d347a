// The sleep of the lock wait, the same on every system: without a watch a
// plain sleep; with one, the system's wait for the watched file, never
// returning for a change sooner than kQuietGapMs after its last return for
// one.
#include <chrono>
#include <cstdint>

#include "rtl/dirwatch.h"
#include "rtl/dirwatch_system.h"
#include "rtl/ticks.h"

namespace rtl {
namespace {

// When a change last ended a sleep (monotonic ms); 0 before the first.
std::int64_t lastChangeMs = 0;

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

bool dirwatch::available = true;

Woken SleepUntilChange(int ms) {
  if (!dirwatch::Watching()) {
    SleepMs(ms);
    return Woken::TimeUp;
  }
  // Changes that come thick and fast are looked at every few milliseconds.
  const std::int64_t sinceChange = NowMs() - lastChangeMs;
  if (lastChangeMs != 0 && sinceChange < kQuietGapMs) {
    SleepMs(static_cast<int>(kQuietGapMs - sinceChange));
  }
  const Woken seen = dirwatch::WaitForWatchedFile(ms);
  if (seen != Woken::TimeUp) lastChangeMs = NowMs();
  return seen;
}

void SetDirWatchForTest(bool available) { dirwatch::available = available; }

}  // namespace rtl
