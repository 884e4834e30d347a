#include "rtl/console/screen.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "rtl/static_storage.h"

namespace rtl::console {
namespace {

// The control bytes a write acts on instead of showing their glyphs.
constexpr unsigned char kBell = 7;
constexpr unsigned char kBackspace = 8;
constexpr unsigned char kLineFeed = 10;
constexpr unsigned char kCarriageReturn = 13;

struct Screen {
  int width = kDefaultWidth;
  int height = kDefaultHeight;
  int x = 1;
  int y = 1;
  std::uint8_t attr = kStartAttr;
};

// Apart from the other fields, so its zero start costs nothing in the file.
RTL_LARGE_STATIC std::array<Cell, static_cast<std::size_t>(kMaxSide) * kMaxSide> cells{};

Screen screen;
ScreenHooks hooks;

Cell& At(int x, int y) {
  return cells[static_cast<std::size_t>((y - 1) * screen.width + (x - 1))];
}

// Every acting byte is at most CR: one comparison passes over the others.
bool Acts(unsigned char c) {
  return c <= kCarriageReturn &&
         (c == kBell || c == kBackspace || c == kLineFeed || c == kCarriageReturn);
}

void Changed(int y, int x1, int x2) {
  if (hooks.cellsChanged != nullptr) hooks.cellsChanged(y, x1, x2);
}

void Leaving(bool down) {
  if (hooks.leavingRow != nullptr) hooks.leavingRow(screen.y, down);
}

Cell Blank() { return Cell{' ', screen.attr}; }

std::size_t WindowCells() {
  return static_cast<std::size_t>(screen.width) * static_cast<std::size_t>(screen.height);
}

void BlankRow(int y) { std::fill_n(&At(1, y), screen.width, Blank()); }

void ScrollUp() {
  if (hooks.scrolling != nullptr) hooks.scrolling();
  std::copy(cells.begin() + screen.width,
            cells.begin() + screen.width * screen.height, cells.begin());
  BlankRow(screen.height);
}

void LineFeed() {
  Leaving(true);
  if (screen.y == screen.height) {
    ScrollUp();
  } else {
    ++screen.y;
  }
}

// Moves the cursor past count characters just put at it, all in its row:
// one change for the whole run.
void AfterVisible(std::size_t count) {
  const int last = screen.x + static_cast<int>(count) - 1;
  Changed(screen.y, screen.x, last);
  if (last < screen.width) {
    screen.x = last + 1;
    return;
  }
  // DOS wraps at once: the cursor never rests beyond the right edge.
  screen.x = 1;
  LineFeed();
}

// Puts the characters from the start of text that are shown rather than
// acted on and still fit in the cursor's row; returns how many.
std::size_t PutVisibleRun(std::string_view text) {
  const auto room = static_cast<std::size_t>(screen.width - screen.x + 1);
  const std::size_t most = std::min(room, text.size());
  Cell* cell = &At(screen.x, screen.y);
  const std::uint8_t attr = screen.attr;
  std::size_t n = 0;
  for (; n < most; ++n) {
    const auto c = static_cast<unsigned char>(text[n]);
    if (Acts(c)) break;
    cell[n] = Cell{c, attr};
  }
  if (n > 0) AfterVisible(n);
  return n;
}

}  // namespace

void ResetScreen(int width, int height, const ScreenHooks& newHooks) {
  screen.width = std::clamp(width, 1, kMaxSide);
  screen.height = std::clamp(height, 1, kMaxSide);
  screen.x = 1;
  screen.y = 1;
  screen.attr = kStartAttr;
  // Only the window's cells are used; the rest of the storage stays untouched.
  std::fill_n(cells.begin(), WindowCells(), kBlankCell);
  hooks = newHooks;
}

int ScreenWidth() { return screen.width; }
int ScreenHeight() { return screen.height; }
int CursorX() { return screen.x; }
int CursorY() { return screen.y; }
std::uint8_t Attr() { return screen.attr; }
void SetAttr(std::uint8_t attr) { screen.attr = attr; }
const Cell& CellAt(int x, int y) { return At(x, y); }
const Cell* RowCells(int y) { return &At(1, y); }

void PutChar(unsigned char c) {
  switch (c) {
    case kBell:
      if (hooks.bell != nullptr) hooks.bell();
      return;
    case kBackspace:
      if (screen.x > 1) --screen.x;
      return;
    case kLineFeed:
      LineFeed();
      return;
    case kCarriageReturn:
      screen.x = 1;
      return;
    default:
      At(screen.x, screen.y) = Cell{c, screen.attr};
      AfterVisible(1);
  }
}

void PutText(std::string_view text) {
  while (!text.empty()) {
    const std::size_t run = PutVisibleRun(text);
    if (run == 0) {
      PutChar(static_cast<unsigned char>(text.front()));
      text.remove_prefix(1);
      continue;
    }
    text.remove_prefix(run);
  }
}

void ClearWindow() {
  Leaving(false);
  std::fill_n(cells.begin(), WindowCells(), Blank());
  screen.x = 1;
  screen.y = 1;
  if (hooks.cleared != nullptr) hooks.cleared();
}

void ClearToEndOfRow() {
  std::fill_n(&At(screen.x, screen.y), screen.width - screen.x + 1, Blank());
  Changed(screen.y, screen.x, screen.width);
}

bool MoveCursor(int x, int y) {
  if (x < 1 || x > screen.width || y < 1 || y > screen.height) return false;
  if (y != screen.y) Leaving(false);
  screen.x = x;
  screen.y = y;
  return true;
}

void EraseBack() {
  if (screen.x > 1) {
    --screen.x;
  } else if (screen.y > 1) {
    Leaving(false);
    --screen.y;
    screen.x = screen.width;
  } else {
    return;
  }
  At(screen.x, screen.y) = Blank();
  Changed(screen.y, screen.x, screen.x);
}

}  // namespace rtl::console
