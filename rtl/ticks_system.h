// The sleep of the tick counter (ticks.cpp): each system's own wait that a
// Ctrl-C ends early.
#pragma once

namespace rtl {

// Sleeps about ms milliseconds, or until a Ctrl-C is pending.
void SleepOrBreakMs(int ms);

}  // namespace rtl
