// The run-time's one clock for waits and deadlines: time since an arbitrary
// start that a change of the wall clock does not move.
#pragma once

#include <chrono>
#include <cstdint>

namespace rtl {

inline std::int64_t MonotonicNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

inline std::int64_t MonotonicMs() { return MonotonicNs() / 1000000; }

}  // namespace rtl
