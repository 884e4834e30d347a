#include "rtl/ticks.h"

#include "rtl/ctrlbreak.h"
#include "rtl/monotonic.h"
#include "rtl/ticks_system.h"

namespace rtl {
namespace {

// The BIOS timer runs at the 8253's 1193180 Hz divided by 65536.
constexpr std::int64_t kTimerHz = 1193180;
constexpr std::int64_t kTimerDivisor = 65536;
constexpr std::int64_t kNsPerSecond = 1000000000;

void RealSleepMs(int ms) {
  if (ms > 0) SleepOrBreakMs(ms);
}

MonotonicNsFn clockFn = MonotonicNs;
SleepFn sleepFn = RealSleepMs;
// Counting from the first look at the count keeps the 32-bit count clear of
// any wrap for years and of midnight altogether; only differences of it
// mean anything. A run that never waits never reads the clock.
bool originSet = false;
std::int64_t originNs = 0;

}  // namespace

std::int32_t TicksSinceMidnight() {
  const std::int64_t now = clockFn();
  if (!originSet) {
    originNs = now;
    originSet = true;
  }
  const std::int64_t elapsed = now - originNs;
  const std::int64_t seconds = elapsed / kNsPerSecond;
  const std::int64_t rest = elapsed % kNsPerSecond;
  const std::int64_t timerCounts = seconds * kTimerHz + rest * kTimerHz / kNsPerSecond;
  // Past 2^31 ticks (about 3.7 years) the count wraps as a longint does.
  return static_cast<std::int32_t>(timerCounts / kTimerDivisor);
}

int MsOfTicks(std::int32_t ticks) {
  if (ticks <= 0) return 0;
  constexpr std::int64_t kMsPerSecond = 1000;
  return static_cast<int>((ticks * kTimerDivisor * kMsPerSecond + kTimerHz - 1) / kTimerHz);
}

void SleepMs(int ms) {
  if (BreakPending) return;
  sleepFn(ms);
}

void SetClockForTest(MonotonicNsFn clock, SleepFn sleep) {
  clockFn = clock != nullptr ? clock : MonotonicNs;
  sleepFn = sleep != nullptr ? sleep : RealSleepMs;
  originNs = clockFn();
  originSet = true;
}

}  // namespace rtl
