#include "rtl/ticks_system.h"

#include <cerrno>
#include <ctime>

#include "rtl/ctrlbreak.h"

namespace rtl {

void SleepOrBreakMs(int ms) {
  timespec left{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  // The handler of Ctrl-C is installed without SA_RESTART, so the sleep
  // comes back early with EINTR; any other signal just resumes it.
  while (!BreakPending) {
    const int rc = clock_nanosleep(CLOCK_MONOTONIC, 0, &left, &left);
    if (rc != EINTR) return;
  }
}

}  // namespace rtl
