// A system call that a signal interrupted is simply made again: the signal's
// own handler has already done what the signal asks (Ctrl-C raised
// BreakPending, a termination ran the exit sequence). Between the tries the
// caller may look at a Ctrl-C, as every file operation does.
#pragma once

#include <cerrno>

namespace rtl {

// Calls call() until it succeeds or fails with anything but EINTR, calling
// between() after each interrupted try; gives the last result, errno as the
// call left it. A result below 0 is a failure, as for the system's calls.
template <typename Call, typename Between>
auto RetryOnEintr(Call call, Between between) {
  for (;;) {
    const auto result = call();
    if (result >= 0 || errno != EINTR) return result;
    between();
  }
}

template <typename Call>
auto RetryOnEintr(Call call) {
  return RetryOnEintr(call, [] {});
}

}  // namespace rtl
