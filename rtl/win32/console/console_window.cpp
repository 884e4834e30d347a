/*
 * Waits on raw console input records for a key press, with the input mode saved before and
 * restored after.
 */
#include "rtl/win32/console/console_window.h"
#include "rtl/win32/sys.h"

#include <windows.h>

#include <array>

namespace rtl::win32 {

bool ConsoleIsOurOwn() {
  // Two slots suffice: with three processes attached the call returns 3, on failure 0, and neither
  // equals 1.
  std::array<DWORD, 2> processes{};
  return ::GetConsoleProcessList(processes.data(), static_cast<DWORD>(processes.size())) == 1;
}

void KeepWindowUntilKey() {
  const HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
  const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (!ConsoleIsOurOwn() || !::GetConsoleMode(in, &mode)) return;
  // Keys typed before the line shows do not count; Ctrl-C is a key too.
  sys::SetConsoleMode(in, 0);
  ::FlushConsoleInputBuffer(in);
  static constexpr wchar_t kLine[] = L"\r\nPress any key to close this window.";
  DWORD written = 0;
  sys::WriteConsoleW(out, kLine, static_cast<DWORD>(std::size(kLine) - 1), &written);
  for (;;) {
    INPUT_RECORD record{};
    DWORD got = 0;
    // A failed or empty read ends the wait, which would otherwise spin here forever.
    if (!sys::ReadConsoleInputW(in, &record, 1, &got) || got == 0) break;
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) break;
  }
  sys::SetConsoleMode(in, mode);
}

}  // namespace rtl::win32
