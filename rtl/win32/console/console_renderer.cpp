// The console renderer of Windows: the screen model's cells go to the
// console as they are, each a code page 437 glyph with the DOS attribute as
// the console's own colour bits (DOS and the console number the colours
// alike), by WriteConsoleOutputW; the cursor is placed with the console's
// calls. After every flush the console window shows exactly the model.
//
// The model keeps its size; after a resize of the window the model is drawn
// again at the window's top-left corner, cut to the window's width, and a
// window with fewer rows shows the part that holds the cursor's row.
#include "rtl/console/console_renderer.h"

#include <windows.h>

#include <algorithm>
#include <array>

#include "rtl/console/cp437.h"
#include "rtl/win32/doserror.h"
#include "rtl/win32/sys.h"

namespace rtl::console {
namespace {

struct ConsoleState {
  HANDLE out = INVALID_HANDLE_VALUE;
  COORD origin{};               // the model's 1,1 in the screen buffer
  WORD startAttributes = 0x07;  // given back at the end
  CONSOLE_CURSOR_INFO startCursor{25, TRUE};
  int columns = kDefaultWidth;  // the window's size
  int rows = kDefaultHeight;
  int firstRow = 1;  // the model's row at the window's top
};
ConsoleState console;
std::array<bool, kMaxSide + 1> dirtyRow{};

void AllDirty() { dirtyRow.fill(true); }

// The console has no blinking cells: bit 7 would light the background
// instead, so blink is left out.
WORD ConsoleAttributes(std::uint8_t dosAttr) { return static_cast<WORD>(dosAttr & 0x7F); }

// The model's first row in view: the cursor's row stays in a shorter window.
int FirstRowShown() {
  if (ScreenHeight() <= console.rows) return 1;
  int first = console.firstRow;
  if (CursorY() >= first + console.rows) first = CursorY() - console.rows + 1;
  if (CursorY() < first) first = CursorY();
  return first;
}

bool WriteRow(int y) {
  const int width = std::min(ScreenWidth(), console.columns);
  std::array<CHAR_INFO, kMaxSide> cells{};
  for (int x = 1; x <= width; ++x) {
    const Cell& cell = CellAt(x, y);
    CHAR_INFO& info = cells[static_cast<std::size_t>(x - 1)];
    info.Char.UnicodeChar = static_cast<WCHAR>(GlyphCodePoint(cell.ch));
    info.Attributes = ConsoleAttributes(cell.attr);
  }
  const auto left = console.origin.X;
  const auto top = static_cast<SHORT>(console.origin.Y + y - console.firstRow);
  SMALL_RECT area{left, top, static_cast<SHORT>(left + width - 1), top};
  return sys::WriteConsoleOutputW(console.out, cells.data(), COORD{static_cast<SHORT>(width), 1},
                                  &area) != 0;
}

dos::DosCode Flush(bool) {
  if (const int first = FirstRowShown(); first != console.firstRow) {
    console.firstRow = first;
    AllDirty();
  }
  const int last = std::min(ScreenHeight(), console.firstRow + console.rows - 1);
  for (int y = console.firstRow; y <= last; ++y) {
    if (!dirtyRow[static_cast<std::size_t>(y)]) continue;
    if (!WriteRow(y)) return win32::LastDosError(dos::Doing::Output);
    dirtyRow[static_cast<std::size_t>(y)] = false;
  }
  const int x = std::min(CursorX(), console.columns);
  const COORD cursor{static_cast<SHORT>(console.origin.X + x - 1),
                     static_cast<SHORT>(console.origin.Y + CursorY() - console.firstRow)};
  ::SetConsoleCursorPosition(console.out, cursor);
  return dos::kOk;
}

void OnCellsChanged(int y, int, int) { dirtyRow[static_cast<std::size_t>(y)] = true; }
void OnScrolling() { AllDirty(); }
void OnCleared() { AllDirty(); }
void OnBell() {
  DWORD written = 0;
  sys::WriteConsoleW(console.out, L"\a", 1, &written);
}

// What is on the screen stays; the colour for later output and the cursor
// are as the console had them.
void Finish() {
  if (console.out == INVALID_HANDLE_VALUE) return;
  Flush(false);
  ::SetConsoleTextAttribute(console.out, console.startAttributes);
  CONSOLE_CURSOR_INFO cursor = console.startCursor;
  cursor.bVisible = TRUE;
  ::SetConsoleCursorInfo(console.out, &cursor);
}

// The window's top-left corner in the screen buffer and its colours now.
void FindWindow(const DeviceOutput& window) {
  console.columns = window.columns;
  console.rows = window.rows;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (::GetConsoleScreenBufferInfo(console.out, &info)) {
    console.origin = COORD{info.srWindow.Left, info.srWindow.Top};
  }
}

// What the window shows is unknown now: clear it and draw the whole model.
void WindowChanged(const DeviceOutput& window) {
  FindWindow(window);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (::GetConsoleScreenBufferInfo(console.out, &info)) {
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    DWORD done = 0;
    ::FillConsoleOutputCharacterW(console.out, L' ', cells, COORD{0, 0}, &done);
    ::FillConsoleOutputAttribute(console.out, 0x07, cells, COORD{0, 0}, &done);
  }
  console.firstRow = 1;
  AllDirty();
}

}  // namespace

Renderer StartConsoleRenderer(const DeviceOutput& window) {
  console = ConsoleState{};
  console.out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (::GetConsoleScreenBufferInfo(console.out, &info)) console.startAttributes = info.wAttributes;
  FindWindow(window);
  ::GetConsoleCursorInfo(console.out, &console.startCursor);
  AllDirty();
  Renderer r;
  r.hooks.cellsChanged = OnCellsChanged;
  r.hooks.scrolling = OnScrolling;
  r.hooks.cleared = OnCleared;
  r.hooks.bell = OnBell;
  r.flush = Flush;
  r.finish = Finish;
  r.terminalChanged = WindowChanged;
  return r;
}

}  // namespace rtl::console
