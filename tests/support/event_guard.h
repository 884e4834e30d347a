// How long a test waits for an event (a run's end, a text on the screen, a
// file's appearance) before it gives up: only a guard against a hang, far
// above what the slowest loaded machine takes, so that no verdict depends on
// how fast the machine is.
#pragma once

#include <chrono>
#include <thread>

namespace testsupport {

inline constexpr int kGuardMs = 60000;

// Looks every pollMs until `happened` is true, or until the guard: true
// when it happened.
template <typename Happened>
bool AwaitEvent(Happened happened, int pollMs = 1) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGuardMs);
  while (!happened()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
  }
  return true;
}

}  // namespace testsupport
