// The console device on Windows: the console, behind the standard handles
// that the DOS handle numbers 0 and 1 stand for. The keys typed at the
// console come as its input events (console_keys.cpp); what is read here
// is a pipe or a file.
#include "rtl/console/console_device.h"

#include <windows.h>

#include "rtl/console/terminal_change.h"
#include "rtl/ctrlbreak.h"
#include "rtl/runerror.h"
#include "rtl/win32/doserror.h"
#include "rtl/win32/handles.h"
#include "rtl/win32/sys.h"

namespace rtl::console::device {
namespace {

using win32::StdHandle;

struct SavedMode {
  HANDLE handle = INVALID_HANDLE_VALUE;
  DWORD mode = 0;
  bool saved = false;
};
SavedMode savedInput;
SavedMode savedOutput;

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

bool IsDevice(int fd) {
  DWORD mode = 0;
  return ::GetConsoleMode(StdHandle(fd), &mode) != 0;
}

const char* ConsoleKindName() { return "the Windows console"; }

// The console renderer writes whole cells, background and all, by the
// console's own calls, to every console.
Drawing HowToDraw(int fd) { return Drawing{IsDevice(fd), true, false, TerminalAbilities{}}; }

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

// A pipe or a file never keeps the read waiting for long: only a pending
// Ctrl-C ends the wait first (a blocked read is cancelled by it).
Wait WaitForInput(int, int) { return BreakPending ? Wait::Break : Wait::Ready; }

long ReadSome(int fd, unsigned char* buf, std::size_t count) {
  DWORD n = 0;
  if (sys::ReadStandardStream(StdHandle(fd), buf, static_cast<DWORD>(count), &n)) {
    return static_cast<long>(n);
  }
  const DWORD err = ::GetLastError();
  // A Ctrl-C cancels the read; a pipe whose writer is gone is at its end.
  if (err == ERROR_OPERATION_ABORTED) return -1;
  if (err == ERROR_BROKEN_PIPE || err == ERROR_HANDLE_EOF) return 0;
  // A key that cannot be read is no Enter: the error waits in InOutRes for
  // the I/O check after the line input, and the input ends here.
  SetInOutRes(win32::DosErrorFromWin32(err, dos::Doing::Read), CauseInStandardInput());
  return 0;
}

bool InputWaiting(int fd) {
  const HANDLE in = StdHandle(fd);
  if (sys::GetFileType(in) != FILE_TYPE_PIPE) return true;  // a file never waits
  DWORD available = 0;
  // A pipe whose writer is gone is at its end: that, too, takes no wait.
  return !::PeekNamedPipe(in, nullptr, 0, nullptr, &available, nullptr) || available > 0;
}

// Only the 8-bit sets of POSIX terminals ask.
std::size_t BytesWaiting(int) { return 0; }

bool InputIsSeekable(int fd) { return sys::GetFileType(StdHandle(fd)) == FILE_TYPE_DISK; }

void GiveBackInput(int fd, std::size_t count) {
  LARGE_INTEGER back{};
  back.QuadPart = -static_cast<LONGLONG>(count);
  if (count > 0) ::SetFilePointerEx(StdHandle(fd), back, nullptr, FILE_CURRENT);
}

int PeekWaitingByte(int fd) {
  const HANDLE in = StdHandle(fd);
  if (sys::GetFileType(in) != FILE_TYPE_PIPE) return -1;
  unsigned char byte = 0;
  DWORD got = 0;
  if (!::PeekNamedPipe(in, &byte, 1, &got, nullptr, nullptr) || got != 1) return -1;
  return byte;
}

void DiscardTypedKeys(int fd) {
  const HANDLE in = StdHandle(fd);
  if (IsConsoleInput(in)) ::FlushConsoleInputBuffer(in);
}

// The console takes LF as a new line of its own; a redirected output keeps
// the plain LF of the Linux build.
bool NewlineReturns(int) { return true; }

// A resize comes among the console's input events (EnterRawMode asks for
// them, console_keys.cpp notes it); there is no job control.
void WatchTerminalChanges(int, int, bool) { ForgetTerminalChanges(); }

}  // namespace rtl::console::device
