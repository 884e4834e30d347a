// The console's calls of the operating system on Windows. The standard
// streams are the handles of descriptors 0, 1 and 2. Keys of the console
// come from ReadConsoleInputW and are handed on as the bytes a terminal
// sends for them (characters in UTF-8, other keys as xterm's sequences), so
// that one decoder gives the DOS keys and scan codes on both systems.
#include "rtl/console/tty.h"

#include <windows.h>

#include <array>
#include <cerrno>
#include <cstdio>

#include "rtl/ctrlbreak.h"
#include "rtl/win32/breakevent.h"

namespace rtl::console::tty {
namespace {

HANDLE StdHandle(int fd) {
  switch (fd) {
    case 0: return ::GetStdHandle(STD_INPUT_HANDLE);
    case 1: return ::GetStdHandle(STD_OUTPUT_HANDLE);
    case 2: return ::GetStdHandle(STD_ERROR_HANDLE);
    default: return INVALID_HANDLE_VALUE;
  }
}

struct SavedMode {
  HANDLE handle = INVALID_HANDLE_VALUE;
  DWORD mode = 0;
  bool saved = false;
};
SavedMode savedInput;
SavedMode savedOutput;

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

void PendUtf8(char32_t cp) {
  char bytes[4] = {};  // a wide character of the console is at most three bytes
  if (cp < 0x80) {
    bytes[0] = static_cast<char>(cp);
  } else if (cp < 0x800) {
    bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
    bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
    bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
  }
  Pend(bytes);
}

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl).
int Modifier(DWORD state) {
  int bits = 0;
  if ((state & SHIFT_PRESSED) != 0) bits |= 1;
  if ((state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0) bits |= 2;
  if ((state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0) bits |= 4;
  return 1 + bits;
}

// A cursor key or F1-F4: CSI letter (SS3 for F1-F4), or CSI 1;m letter.
void PendLetterKey(char letter, int modifier, bool ss3) {
  char seq[16];
  if (modifier > 1) {
    std::snprintf(seq, sizeof seq, "\x1b[1;%d%c", modifier, letter);
  } else {
    std::snprintf(seq, sizeof seq, ss3 ? "\x1bO%c" : "\x1b[%c", letter);
  }
  Pend(seq);
}

// An editing key or F5-F12: CSI n ~, or CSI n;m ~.
void PendTildeKey(int number, int modifier) {
  char seq[16];
  if (modifier > 1) {
    std::snprintf(seq, sizeof seq, "\x1b[%d;%d~", number, modifier);
  } else {
    std::snprintf(seq, sizeof seq, "\x1b[%d~", number);
  }
  Pend(seq);
}

bool PendNamedKey(WORD vk, int modifier) {
  static constexpr int kFunctionTilde[8] = {15, 17, 18, 19, 20, 21, 23, 24};  // F5-F12
  switch (vk) {
    case VK_UP: PendLetterKey('A', modifier, false); return true;
    case VK_DOWN: PendLetterKey('B', modifier, false); return true;
    case VK_RIGHT: PendLetterKey('C', modifier, false); return true;
    case VK_LEFT: PendLetterKey('D', modifier, false); return true;
    case VK_HOME: PendLetterKey('H', modifier, false); return true;
    case VK_END: PendLetterKey('F', modifier, false); return true;
    case VK_INSERT: PendTildeKey(2, modifier); return true;
    case VK_DELETE: PendTildeKey(3, modifier); return true;
    case VK_PRIOR: PendTildeKey(5, modifier); return true;
    case VK_NEXT: PendTildeKey(6, modifier); return true;
    default: break;
  }
  if (vk >= VK_F1 && vk <= VK_F4) {
    PendLetterKey(static_cast<char>('P' + (vk - VK_F1)), modifier, true);
    return true;
  }
  if (vk >= VK_F5 && vk <= VK_F12) {
    PendTildeKey(kFunctionTilde[vk - VK_F5], modifier);
    return true;
  }
  return false;
}

// Key-up events and keys without a character (Shift alone) give nothing.
void PendKeyEvent(const KEY_EVENT_RECORD& key) {
  if (!key.bKeyDown) return;
  const int modifier = Modifier(key.dwControlKeyState);
  for (WORD n = 0; n < (key.wRepeatCount == 0 ? 1 : key.wRepeatCount); ++n) {
    if (PendNamedKey(key.wVirtualKeyCode, modifier)) continue;
    const wchar_t ch = key.uChar.UnicodeChar;
    if (ch == L'\t' && (key.dwControlKeyState & SHIFT_PRESSED) != 0) {
      Pend("\x1b[Z");
      continue;
    }
    if (ch == 0 || (ch >= 0xD800 && ch <= 0xDFFF)) continue;  // no character of the code page
    // Alt and a key is Esc and the key, as a terminal sends it; Ctrl and Alt
    // together are AltGr, which types a character.
    const DWORD ctrl = key.dwControlKeyState & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED);
    const DWORD alt = key.dwControlKeyState & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED);
    if (alt != 0 && ctrl == 0) Pend("\x1b");
    PendUtf8(static_cast<char32_t>(ch));
  }
}

// Takes the console's waiting events into the pending bytes.
void TakeConsoleEvents(HANDLE in) {
  for (;;) {
    DWORD waiting = 0;
    if (!::GetNumberOfConsoleInputEvents(in, &waiting) || waiting == 0) return;
    std::array<INPUT_RECORD, 16> records{};
    DWORD got = 0;
    if (!::ReadConsoleInputW(in, records.data(), static_cast<DWORD>(records.size()), &got)) return;
    for (DWORD i = 0; i < got; ++i) {
      if (records[i].EventType == KEY_EVENT) PendKeyEvent(records[i].Event.KeyEvent);
    }
    if (pendingCount + 16 > pending.size()) return;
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
  return ::GetConsoleMode(h, &mode) != 0 && ::GetFileType(h) == FILE_TYPE_CHAR;
}

void Save(SavedMode& saved, HANDLE h, DWORD mode) {
  if (saved.saved) return;
  saved = SavedMode{h, mode, true};
}

void Restore(SavedMode& saved) {
  if (!saved.saved) return;
  ::SetConsoleMode(saved.handle, saved.mode);
  saved.saved = false;
}

int ErrnoFromWin32(DWORD err) {
  switch (err) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_INVALID_HANDLE: return EBADF;
    case ERROR_ACCESS_DENIED: return EACCES;
    default: return EIO;
  }
}

}  // namespace

bool IsTerminal(int fd) {
  DWORD mode = 0;
  return ::GetConsoleMode(StdHandle(fd), &mode) != 0;
}

// The console shows cells of the model itself; it needs no control sequences.
bool TermUnderstandsSequences() { return true; }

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
  return ::SetConsoleMode(h, ENABLE_PROCESSED_INPUT | ENABLE_EXTENDED_FLAGS | keep) != 0;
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
    if (got != WAIT_OBJECT_0) return BreakPending ? Wait::Break : Wait::Ready;
    TakeConsoleEvents(in);
  }
}

long ReadSome(int fd, unsigned char* buf, std::size_t count) {
  const HANDLE in = StdHandle(fd);
  if (IsConsoleInput(in)) {
    while (pendingCount == 0) {
      if (WaitForInput(fd, -1) == Wait::Break) return -1;
    }
    return TakePending(buf, count);
  }
  DWORD n = 0;
  if (::ReadFile(in, buf, static_cast<DWORD>(count), &n, nullptr)) return static_cast<long>(n);
  // A Ctrl-C cancels the read; a closed or failing input is its end.
  return ::GetLastError() == ERROR_OPERATION_ABORTED ? -1 : 0;
}

void DiscardTypedKeys(int fd) {
  pendingHead = pendingCount = 0;
  const HANDLE in = StdHandle(fd);
  if (IsConsoleInput(in)) ::FlushConsoleInputBuffer(in);
}

int WriteAll(int fd, const char* data, std::size_t count) {
  const HANDLE out = StdHandle(fd);
  while (count > 0) {
    DWORD n = 0;
    if (!::WriteFile(out, data, static_cast<DWORD>(count), &n, nullptr)) {
      if (::GetLastError() == ERROR_OPERATION_ABORTED) continue;  // a Ctrl-C, not a failure
      return ErrnoFromWin32(::GetLastError());
    }
    if (n == 0) return EIO;
    data += n;
    count -= n;
  }
  return 0;
}

}  // namespace rtl::console::tty
