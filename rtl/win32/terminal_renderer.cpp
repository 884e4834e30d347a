// The console renderer of Windows: the screen model's cells go to the
// console as they are, each a code page 437 glyph with the DOS attribute as
// the console's own colour bits (DOS and the console number the colours
// alike), by WriteConsoleOutputW; the cursor is placed with the console's
// calls. After every flush the console window shows exactly the model.
#include "rtl/console/terminal_renderer.h"

#include <windows.h>

#include <array>
#include <cerrno>

#include "rtl/console/cp437.h"

namespace rtl::console {
namespace {

struct ConsoleState {
  HANDLE out = INVALID_HANDLE_VALUE;
  COORD origin{};               // the model's 1,1 in the screen buffer
  WORD startAttributes = 0x07;  // given back at the end
  CONSOLE_CURSOR_INFO startCursor{25, TRUE};
};
ConsoleState console;
std::array<bool, kMaxSide + 1> dirtyRow{};

void AllDirty() { dirtyRow.fill(true); }

// The console has no blinking cells: bit 7 would light the background
// instead, so blink is left out.
WORD ConsoleAttributes(std::uint8_t dosAttr) { return static_cast<WORD>(dosAttr & 0x7F); }

bool WriteRow(int y) {
  const int width = ScreenWidth();
  std::array<CHAR_INFO, kMaxSide> cells{};
  for (int x = 1; x <= width; ++x) {
    const Cell& cell = CellAt(x, y);
    CHAR_INFO& info = cells[static_cast<std::size_t>(x - 1)];
    info.Char.UnicodeChar = static_cast<WCHAR>(GlyphCodePoint(cell.ch));
    info.Attributes = ConsoleAttributes(cell.attr);
  }
  const auto left = console.origin.X;
  const auto top = static_cast<SHORT>(console.origin.Y + y - 1);
  SMALL_RECT area{left, top, static_cast<SHORT>(left + width - 1), top};
  return ::WriteConsoleOutputW(console.out, cells.data(), COORD{static_cast<SHORT>(width), 1},
                               COORD{0, 0}, &area) != 0;
}

int Flush(bool) {
  for (int y = 1; y <= ScreenHeight(); ++y) {
    if (!dirtyRow[static_cast<std::size_t>(y)]) continue;
    if (!WriteRow(y)) return EIO;
    dirtyRow[static_cast<std::size_t>(y)] = false;
  }
  const COORD cursor{static_cast<SHORT>(console.origin.X + CursorX() - 1),
                     static_cast<SHORT>(console.origin.Y + CursorY() - 1)};
  ::SetConsoleCursorPosition(console.out, cursor);
  return 0;
}

void OnCellsChanged(int y, int, int) { dirtyRow[static_cast<std::size_t>(y)] = true; }
void OnScrolling() { AllDirty(); }
void OnCleared() { AllDirty(); }
void OnBell() {
  DWORD written = 0;
  ::WriteConsoleW(console.out, L"\a", 1, &written, nullptr);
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

}  // namespace

Renderer StartTerminalRenderer() {
  console = ConsoleState{};
  console.out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (::GetConsoleScreenBufferInfo(console.out, &info)) {
    console.origin = COORD{info.srWindow.Left, info.srWindow.Top};
    console.startAttributes = info.wAttributes;
  }
  ::GetConsoleCursorInfo(console.out, &console.startCursor);
  AllDirty();
  Renderer r;
  r.hooks.cellsChanged = OnCellsChanged;
  r.hooks.scrolling = OnScrolling;
  r.hooks.cleared = OnCleared;
  r.hooks.bell = OnBell;
  r.flush = Flush;
  r.finish = Finish;
  return r;
}

}  // namespace rtl::console
