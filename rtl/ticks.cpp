#include "rtl/ticks.h"

#include <cerrno>
#include <ctime>

#include "rtl/ctrlbreak.h"

namespace rtl {
namespace {

// The BIOS timer runs at the 8253's 1193180 Hz divided by 65536.
constexpr std::int64_t kTimerHz = 1193180;
constexpr std::int64_t kTimerDivisor = 65536;
constexpr std::int64_t kNsPerSecond = 1000000000;

std::int64_t RealMonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * kNsPerSecond + now.tv_nsec;
}

void RealSleepMs(int ms) {
  if (ms <= 0) return;
  timespec left{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  // The handler of Ctrl-C is installed without SA_RESTART, so the sleep
  // comes back early with EINTR; any other signal just resumes it.
  while (!BreakPending) {
    const int rc = clock_nanosleep(CLOCK_MONOTONIC, 0, &left, &left);
    if (rc != EINTR) return;
  }
}

MonotonicNsFn clockFn = RealMonotonicNs;
SleepFn sleepFn = RealSleepMs;
// Counting from the program's start keeps the 32-bit count clear of any wrap
// for years and of midnight altogether.
std::int64_t originNs = RealMonotonicNs();

}  // namespace

std::int32_t TicksSinceMidnight() {
  const std::int64_t elapsed = clockFn() - originNs;
  const std::int64_t seconds = elapsed / kNsPerSecond;
  const std::int64_t rest = elapsed % kNsPerSecond;
  const std::int64_t timerCounts = seconds * kTimerHz + rest * kTimerHz / kNsPerSecond;
  // Past 2^31 ticks (about 3.7 years) the count wraps as a longint does.
  return static_cast<std::int32_t>(timerCounts / kTimerDivisor);
}

void SleepMs(int ms) {
  if (BreakPending) return;
  sleepFn(ms);
}

void SetClockForTest(MonotonicNsFn clock, SleepFn sleep) {
  clockFn = clock != nullptr ? clock : RealMonotonicNs;
  sleepFn = sleep != nullptr ? sleep : RealSleepMs;
  originNs = clockFn();
}

}  // namespace rtl
