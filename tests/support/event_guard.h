// How long a test waits for an event (a run's end, a text on the screen, a
// file's appearance) before it gives up: only a guard against a hang, far
// above what the slowest loaded machine takes, so that no verdict depends on
// how fast the machine is.
#pragma once

namespace testsupport {

inline constexpr int kGuardMs = 60000;

}  // namespace testsupport
