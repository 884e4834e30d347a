// The BIOS timer tick count: 1193180/65536 ticks a second (about 18.2),
// counted on a monotonic clock from the program's start, so the 32-bit count
// never restarts at midnight and a change of the wall clock does not move it.
#pragma once

#include <cstdint>

namespace rtl {

std::int32_t TicksSinceMidnight();

// The milliseconds that `ticks` timer ticks last, rounded up: once they
// have passed, the count has grown by at least `ticks`.
int MsOfTicks(std::int32_t ticks);

// Sleeps about this many milliseconds; a Ctrl-C ends the sleep early.
void SleepMs(int ms);

// Tests replace the clock (nanoseconds since an arbitrary start) and the sleep.
using MonotonicNsFn = std::int64_t (*)();
using SleepFn = void (*)(int ms);
void SetClockForTest(MonotonicNsFn clock, SleepFn sleep);

}  // namespace rtl
