// The console's calls of the operating system on Windows. The standard
// streams are the handles of descriptors 0, 1 and 2. Keys of the console
// come from ReadConsoleInputW and are handed on as the bytes a terminal
// sends for them (see keyevents.h).
#include "rtl/console/tty.h"

#include <windows.h>

#include <array>

#include "rtl/ctrlbreak.h"
#include "rtl/runerror.h"
#include "rtl/stdout_text.h"
#include "rtl/win32/breakevent.h"
#include "rtl/win32/console/keyevents.h"
#include "rtl/win32/doserror.h"
#include "rtl/win32/handles.h"
#include "rtl/win32/sys.h"

namespace rtl::console::tty {
namespace {

using win32::KeyBytes;
using win32::StdHandle;

struct SavedMode {
  HANDLE handle = INVALID_HANDLE_VALUE;
  DWORD mode = 0;
  bool saved = false;
};
SavedMode savedInput;
SavedMode savedOutput;

// A console input that can no longer be waited on: its end, never a hang.
bool inputBroken = false;

// The console window was resized since the console last painted: a
// WINDOW_BUFFER_SIZE_EVENT came among the input events.
bool windowResized = false;

// Bytes of keys read from the console and not handed out yet.
std::array<unsigned char, 64> pending{};
std::size_t pendingHead = 0;
std::size_t pendingCount = 0;

void Pend(const char* bytes) {
  for (; *bytes != '\0'; ++bytes) {
    if (pendingCount == pending.size()) return;
    pending[(pendingHead + pendingCount) % pending.size()] = static_cast<unsigned char>(*bytes);
    ++pendingCount;
  }
}

// Takes the console's waiting events into the pending bytes; true when one
// of them was a resize of the window.
bool TakeConsoleEvents(HANDLE in) {
  bool resized = false;
  for (;;) {
    DWORD waiting = 0;
    if (!sys::GetNumberOfConsoleInputEvents(in, &waiting) || waiting == 0) return resized;
    std::array<INPUT_RECORD, 16> records{};
    DWORD got = 0;
    if (!sys::ReadConsoleInputW(in, records.data(), static_cast<DWORD>(records.size()), &got)) {
      return resized;
    }
    for (DWORD i = 0; i < got; ++i) {
      if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) {
        windowResized = true;
        resized = true;
      }
      if (records[i].EventType != KEY_EVENT) continue;
      KeyBytes bytes;
      win32::KeyEventBytes(records[i].Event.KeyEvent, bytes);
      Pend(bytes.text);
    }
    if (pendingCount + 16 > pending.size()) return resized;
  }
}

long TakePending(unsigned char* buf, std::size_t count) {
  std::size_t n = 0;
  while (n < count && pendingCount > 0) {
    buf[n++] = pending[pendingHead];
    pendingHead = (pendingHead + 1) % pending.size();
    --pendingCount;
  }
  return static_cast<long>(n);
}

bool IsConsoleInput(HANDLE h) {
  DWORD mode = 0;
  return ::GetConsoleMode(h, &mode) != 0 && sys::GetFileType(h) == FILE_TYPE_CHAR;
}

void Save(SavedMode& saved, HANDLE h, DWORD mode) {
  if (saved.saved) return;
  saved = SavedMode{h, mode, true};
}

void Restore(SavedMode& saved) {
  if (!saved.saved) return;
  sys::SetConsoleMode(saved.handle, saved.mode);
  saved.saved = false;
}

}  // namespace

bool IsTerminal(int fd) {
  DWORD mode = 0;
  return ::GetConsoleMode(StdHandle(fd), &mode) != 0;
}

const char* ConsoleKindName() { return "the Windows console"; }

// The console renderer writes whole cells, background and all, by the
// console's own calls: every console is a live screen.
ScreenTraits LiveScreen(int) { return ScreenTraits{true, true}; }

bool WindowSize(int fd, int& columns, int& rows) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(StdHandle(fd), &info)) return false;
  columns = info.srWindow.Right - info.srWindow.Left + 1;
  rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  return columns > 0 && rows > 0;
}

// Keys one by one, no echo; Ctrl-C stays the console's signal. An output
// handle only has its mode kept, so that it is given back as found.
bool EnterRawMode(int fd) {
  const HANDLE h = StdHandle(fd);
  DWORD mode = 0;
  if (!::GetConsoleMode(h, &mode)) return false;
  if (fd != 0) {
    Save(savedOutput, h, mode);
    return true;
  }
  Save(savedInput, h, mode);
  const DWORD keep = mode & ENABLE_QUICK_EDIT_MODE;
  // Window input: a resize comes as an event, and the screen is drawn again.
  return sys::SetConsoleMode(h, ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT |
                                    ENABLE_EXTENDED_FLAGS | keep) != 0;
}

void RestoreMode() {
  Restore(savedInput);
  Restore(savedOutput);
}

Wait WaitForInput(int fd, int timeoutMs) {
  const HANDLE in = StdHandle(fd);
  if (!IsConsoleInput(in)) return BreakPending ? Wait::Break : Wait::Ready;
  for (;;) {
    if (BreakPending) return Wait::Break;
    if (pendingCount > 0) return Wait::Ready;
    const HANDLE waitFor[2] = {in, win32::BreakEvent()};
    const DWORD limit = timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs);
    const DWORD got = ::WaitForMultipleObjects(2, waitFor, FALSE, limit);
    if (got == WAIT_TIMEOUT) return Wait::TimedOut;
    if (got == WAIT_FAILED) {
      inputBroken = true;  // the read reports the end of the input
      return Wait::Ready;
    }
    if (got != WAIT_OBJECT_0) return BreakPending ? Wait::Break : Wait::Ready;
    if (TakeConsoleEvents(in) && pendingCount == 0) return Wait::TerminalChanged;
  }
}

long ReadSome(int fd, unsigned char* buf, std::size_t count) {
  const HANDLE in = StdHandle(fd);
  if (IsConsoleInput(in)) {
    while (pendingCount == 0) {
      if (WaitForInput(fd, -1) == Wait::Break) return -1;
      if (inputBroken && pendingCount == 0) return 0;
    }
    return TakePending(buf, count);
  }
  DWORD n = 0;
  if (sys::ReadStandardStream(in, buf, static_cast<DWORD>(count), &n)) return static_cast<long>(n);
  const DWORD err = ::GetLastError();
  // A Ctrl-C cancels the read; a pipe whose writer is gone is at its end.
  if (err == ERROR_OPERATION_ABORTED) return -1;
  if (err == ERROR_BROKEN_PIPE || err == ERROR_HANDLE_EOF) return 0;
  // A key that cannot be read is no Enter: the error waits in InOutRes for
  // the I/O check after the line input, and the input ends here.
  SetInOutRes(win32::DosErrorFromWin32(err, dos::Doing::Read), CauseInStandardInput());
  return 0;
}

void DiscardTypedKeys(int fd) {
  pendingHead = pendingCount = 0;
  const HANDLE in = StdHandle(fd);
  if (IsConsoleInput(in)) ::FlushConsoleInputBuffer(in);
}

dos::DosCode WriteAll(int fd, const char* data, std::size_t count) {
  // Never a blocked write: Ctrl-C and the console's closing must end a run
  // whose reader stopped reading.
  return WriteOutput(fd, data, count);
}

// The console takes LF as a new line of its own; a redirected output keeps
// the plain LF of the Linux build.
bool NewlineReturns(int) { return true; }

// A resize comes among the console's input events (EnterRawMode asks for
// them); there is no job control.
void WatchTerminalChanges(int, int, bool) { windowResized = false; }

bool TakeTerminalChange() {
  if (!windowResized) return false;
  windowResized = false;
  return true;
}

}  // namespace rtl::console::tty
