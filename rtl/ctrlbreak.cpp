/*
 * Holds the break flags and turns a pending one into a halt.
 */
#include "rtl/ctrlbreak.h"

#include "rtl/runerror.h"

namespace rtl {

volatile std::sig_atomic_t BreakPending = 0;
volatile std::sig_atomic_t BreakPressed = 0;

void CheckBreakInFileOp() {
  if (BreakPending) Halt(kBreakExitCode);
}

}  // namespace rtl
