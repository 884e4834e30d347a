// Ctrl-C and Ctrl-Break come to a Windows console program on a thread of
// their own. The handler raises the Ctrl-Break flag and also signals this
// event and cancels a blocked read of the main thread, so every wait ends.
#pragma once

#include <windows.h>

namespace rtl::win32 {

// A manual-reset event, signalled once a Ctrl-C is pending; made at the
// first call.
HANDLE BreakEvent();

// What the console handler does on Ctrl-C (tests call it too).
void RaiseBreak();

}  // namespace rtl::win32
