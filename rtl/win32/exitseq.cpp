// The one exit sequence of the program, on Windows. Ctrl-C and Ctrl-Break
// raise the Ctrl-Break flag; closing the console window, logging off and
// shutting down run the clean-ups before Windows ends the process.
#include "rtl/exitseq.h"

#include <windows.h>

#include <array>
#include <string_view>

#include "rtl/ctrlbreak.h"
#include "rtl/runerror.h"
#include "rtl/stdout_text.h"
#include "rtl/win32/breakevent.h"
#include "rtl/win32/console_window.h"

namespace rtl {
namespace {

constexpr int kMaxCleanups = 8;
std::array<volatile CleanupFn, kMaxCleanups> cleanups{};
volatile LONG cleanupCount = 0;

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

TerminationHeld::TerminationHeld() : previous{} {
  (void)terminationReady;
  ::EnterCriticalSection(&termination);
}

TerminationHeld::~TerminationHeld() { ::LeaveCriticalSection(&termination); }

void AtExitSequence(CleanupFn fn) {
  for (LONG i = 0; i < cleanupCount; ++i) {
    if (cleanups[static_cast<size_t>(i)] == fn) return;
  }
  if (cleanupCount == kMaxCleanups) return;
  cleanups[static_cast<size_t>(cleanupCount)] = fn;
  cleanupCount = cleanupCount + 1;
}

void RemoveExitCleanup(CleanupFn fn) {
  for (LONG i = 0; i < cleanupCount; ++i) {
    if (cleanups[static_cast<size_t>(i)] != fn) continue;
    for (LONG j = i; j + 1 < cleanupCount; ++j) {
      cleanups[static_cast<size_t>(j)] = cleanups[static_cast<size_t>(j + 1)];
    }
    cleanupCount = cleanupCount - 1;
    return;
  }
}

void RunExitCleanups() {
  // Each entry comes off before it runs, so the console handler's thread
  // never runs one twice.
  for (;;) {
    const LONG left = ::InterlockedDecrement(&cleanupCount);
    if (left < 0) {
      ::InterlockedIncrement(&cleanupCount);
      return;
    }
    CleanupFn fn = cleanups[static_cast<size_t>(left)];
    if (fn != nullptr) fn();
  }
}

void InstallSignalHandlers() {
  win32::BreakEvent();
  ::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(),
                    &mainThread, 0, FALSE, DUPLICATE_SAME_ACCESS);
  ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

int RunProgram(void (*body)()) {
  int code = 0;
  bool reportLine = false;
  RunErrorLine line{};
  try {
    body();
  } catch (const ProgramExit& exit) {
    code = exit.code();
  } catch (const RunError& error) {
    code = error.code();
    line = FormatRunError(error.code(), error.place());
    reportLine = true;
  } catch (...) {
    code = kUnexpectedFailureCode;
    line = FormatRunError(code, 0);
    reportLine = true;
  }
  {
    const TerminationHeld held;
    RunExitCleanups();
  }
  if (reportLine) {
    WriteStdout(std::string_view(line.text, static_cast<std::size_t>(line.length)));
  }
  // A window opened for this run alone would vanish with the listing.
  win32::KeepWindowUntilKey();
  return code;
}

}  // namespace rtl
