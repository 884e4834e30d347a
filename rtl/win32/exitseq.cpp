// The one exit sequence of the program, on Windows. Ctrl-C and Ctrl-Break
// raise the Ctrl-Break flag; closing the console window, logging off and
// shutting down run the clean-ups before Windows ends the process.
#include "rtl/exitseq.h"

#include <windows.h>

#include "rtl/ctrlbreak.h"
#include "rtl/exitseq_system.h"
#include "rtl/stdout_text.h"
#include "rtl/win32/breakevent.h"
#include "rtl/win32/console/console_window.h"

namespace rtl {
namespace {

// Held while a step runs that the clean-ups rely on, and by the handler of
// a closing console while it runs them.
CRITICAL_SECTION termination;
const bool terminationReady = [] {
  ::InitializeCriticalSection(&termination);
  return true;
}();

HANDLE breakEvent = nullptr;
HANDLE mainThread = nullptr;

BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      win32::RaiseBreak();
      return TRUE;
    default:
      // The window is closing or the session ends: Windows ends the process
      // when this returns. No output waits from here on, and a write the
      // main thread is blocked in ends.
      OutputNeverWaits();
      if (mainThread != nullptr) ::CancelSynchronousIo(mainThread);
      ::EnterCriticalSection(&termination);
      RunExitCleanups();
      ::LeaveCriticalSection(&termination);
      return FALSE;
  }
}

}  // namespace

namespace win32 {

HANDLE BreakEvent() {
  if (breakEvent == nullptr) breakEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return breakEvent;
}

void RaiseBreak() {
  BreakPending = 1;
  BreakPressed = 1;
  ::SetEvent(BreakEvent());
  // A read or write of a pipe that blocks would not see the flag otherwise.
  if (mainThread != nullptr) ::CancelSynchronousIo(mainThread);
}

}  // namespace win32

TerminationHeld::TerminationHeld() {
  (void)terminationReady;
  ::EnterCriticalSection(&termination);
}

TerminationHeld::~TerminationHeld() { ::LeaveCriticalSection(&termination); }

void InstallSignalHandlers() {
  win32::BreakEvent();
  ::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(),
                    &mainThread, 0, FALSE, DUPLICATE_SAME_ACCESS);
  ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

// A window opened for this run alone would vanish with the listing.
void AfterExitSequence() { win32::KeepWindowUntilKey(); }

}  // namespace rtl
