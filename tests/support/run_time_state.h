// The run-time's process-wide state that one test may leave behind for the
// next: a pending I/O error, a Ctrl-C, an injected fault or signal, slowed
// writes.
#pragma once

#include "rtl/ctrlbreak.h"
#include "rtl/runerror.h"
#include "rtl/sys.h"

namespace testsupport {

inline void ClearRunTimeState() {
  rtl::InOutRes = 0;
  rtl::BreakPending = 0;
  rtl::sys::ClearFaults();
  rtl::sys::SetWriteDelayMs(0);
}

}  // namespace testsupport
