/*
 * Keeps one replaceable callback and runs it on request, or nothing while none is set.
 */
#include "rtl/before_wait.h"

namespace rtl {
namespace {

BeforeWaitFn beforeWait = nullptr;

}  // namespace

void SetBeforeWait(BeforeWaitFn fn) { beforeWait = fn; }

void BeforeWait() {
  if (beforeWait != nullptr) beforeWait();
}

}  // namespace rtl
