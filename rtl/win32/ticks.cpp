#include "rtl/ticks_system.h"

#include <windows.h>

#include "rtl/win32/breakevent.h"

namespace rtl {

// The console handler signals the event at a Ctrl-C.
void SleepOrBreakMs(int ms) { ::WaitForSingleObject(win32::BreakEvent(), static_cast<DWORD>(ms)); }

}  // namespace rtl
