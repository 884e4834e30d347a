#include "rtl/console/terminal_renderer.h"

// The sequences sent, all ECMA-48 (xterm, VTE, tmux and the Linux console
// know them):
//   CSI y;x H   cursor to row y, column x (CSI y H for column 1, CSI H home)
//   CSI n m     SGR: 0 reset, 30-37/90-97 foreground, 40-47 background,
//               5 blink, 25 no blink; only the parts that change are sent
//   CSI K       erase to the end of the row, in the current background
//   CSI 2 J     erase the whole screen, in the current background
//   CSI ? 25 h  cursor visible (at exit)
//   CR, LF      a cursor move to the next row's start; LF on the bottom row
//               to scroll, BEL for the bell
// A character is never sent raw: each cell goes out as its code page 437
// glyph. The terminal's own line wrap is never relied on: after a character
// in the last column (where terminals wait to wrap and DOS does not) the
// cursor is placed again before anything else is sent.

#include <algorithm>
#include <array>
#include <cstdint>

#include "rtl/console/cp437.h"
#include "rtl/console/outbuf.h"

namespace rtl::console {
namespace {

// What the terminal shows, as far as we know.
struct Shown {
  unsigned char ch = 0;
  std::uint8_t attr = 0;
  bool known = false;
};

constexpr std::array<int, 8> kDosToAnsi = {0, 4, 2, 6, 1, 5, 3, 7};
// A trailing run of blanks at least this long is erased rather than written.
constexpr int kMinEraseRun = 4;

std::array<Shown, static_cast<std::size_t>(kMaxSide) * kMaxSide> shown{};
std::array<bool, kMaxSide + 1> dirtyRow{};
int termX = 0;  // the terminal's cursor; 0 while not known
int termY = 0;
int termAttr = -1;  // the terminal's SGR state; -1 while not known
bool bellPending = false;

Shown& ShownAt(int x, int y) {
  return shown[static_cast<std::size_t>((y - 1) * ScreenWidth() + (x - 1))];
}

bool IsBlank(unsigned char c) { return c == ' ' || c == 0; }

// A blank looks the same in any foreground (and blinking or not).
bool LooksSame(int x, int y) {
  const Shown& s = ShownAt(x, y);
  if (!s.known) return false;
  const Cell& m = CellAt(x, y);
  if (IsBlank(m.ch) && IsBlank(s.ch)) return ((m.attr ^ s.attr) & 0x70) == 0;
  return m.ch == s.ch && m.attr == s.attr;
}

void Csi() { OutAppend("\x1b["); }

void MoveTo(int x, int y) {
  if (termX == x && termY == y) return;
  if (x == 1 && termY == y) {
    OutAppendByte('\r');
  } else if (x == 1 && termY != 0 && y == termY + 1) {
    OutAppend("\r\n");  // never on the bottom row: y is on the screen
  } else {
    Csi();
    if (y != 1 || x != 1) OutAppendNumber(y);
    if (x != 1) {
      OutAppendByte(';');
      OutAppendNumber(x);
    }
    OutAppendByte('H');
  }
  termX = x;
  termY = y;
}

void SetAttr(std::uint8_t attr) {
  if (termAttr == attr) return;
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  const bool blink = (attr & 0x80) != 0;
  Csi();
  bool first = true;
  auto param = [&first](int value) {
    if (!first) OutAppendByte(';');
    OutAppendNumber(value);
    first = false;
  };
  if (termAttr < 0) {
    param(0);
    param(AnsiForeground(fg));
    param(AnsiBackground(bg));
    if (blink) param(5);
  } else {
    if (fg != (termAttr & 0x0F)) param(AnsiForeground(fg));
    if (bg != ((termAttr >> 4) & 0x07)) param(AnsiBackground(bg));
    if (blink != ((termAttr & 0x80) != 0)) param(blink ? 5 : 25);
  }
  OutAppendByte('m');
  termAttr = attr;
}

int Digits(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }

// The bytes MoveTo(x, y) would send.
int MoveCost(int x, int y) {
  if (x == 1 && termY == y) return 1;
  if (x == 1 && termY != 0 && y == termY + 1) return 2;
  return 3 + Digits(y) + (x != 1 ? 1 + Digits(x) : 0);
}

// A blank needs only its background, so it goes out as a space under the
// terminal's attribute when the backgrounds agree.
bool BlankFitsTerminalAttr(const Cell& cell) {
  return termAttr >= 0 && IsBlank(cell.ch) && ((cell.attr ^ termAttr) & 0x70) == 0;
}

void PaintCell(int x, int y) {
  const Cell& cell = CellAt(x, y);
  if (BlankFitsTerminalAttr(cell)) {
    OutAppendByte(' ');
    ShownAt(x, y) = Shown{' ', static_cast<std::uint8_t>(termAttr), true};
  } else {
    SetAttr(cell.attr);
    OutAppend(Glyph(cell.ch));
    ShownAt(x, y) = Shown{cell.ch, cell.attr, true};
  }
  // In the last column the terminal holds its wrap pending; place the
  // cursor afresh before the next character.
  termX = x < ScreenWidth() ? x + 1 : 0;
}

// The bytes that painting the cells from the terminal's cursor up to x
// would take, or -1 when one of them would need another attribute.
int GapCost(int x, int y) {
  int cost = 0;
  for (int g = termX; g < x; ++g) {
    const Cell& cell = CellAt(g, y);
    if (BlankFitsTerminalAttr(cell)) {
      ++cost;
    } else if (cell.attr == termAttr) {
      cost += static_cast<int>(Glyph(cell.ch).size());
    } else {
      return -1;
    }
  }
  return cost;
}

// Gets the terminal's cursor to x, y: over the cells on the way when that
// is shorter than a cursor move (they are painted as the model has them).
void GoTo(int x, int y) {
  if (termY == y && termX != 0 && termX < x) {
    const int gap = GapCost(x, y);
    if (gap >= 0 && gap <= MoveCost(x, y)) {
      for (int g = termX; g < x; ++g) PaintCell(g, y);
      return;
    }
  }
  MoveTo(x, y);
}

void EraseTail(int x, int y) {
  MoveTo(x, y);
  SetAttr(CellAt(x, y).attr);
  Csi();
  OutAppendByte('K');
  for (int c = x; c <= ScreenWidth(); ++c) {
    ShownAt(c, y) = Shown{' ', static_cast<std::uint8_t>(termAttr), true};
  }
}

// The first column of the row's trailing run of blanks in one background.
int BlankTailStart(int y) {
  const int width = ScreenWidth();
  if (!IsBlank(CellAt(width, y).ch)) return width + 1;
  const int background = CellAt(width, y).attr & 0x70;
  int start = width;
  while (start > 1 && IsBlank(CellAt(start - 1, y).ch) &&
         (CellAt(start - 1, y).attr & 0x70) == background) {
    --start;
  }
  return start;
}

void PaintRow(int y) {
  const int width = ScreenWidth();
  const int tail = BlankTailStart(y);
  for (int x = 1; x <= width; ++x) {
    if (LooksSame(x, y)) continue;
    if (x >= tail && width - x + 1 >= kMinEraseRun) {
      EraseTail(x, y);
      return;
    }
    GoTo(x, y);
    PaintCell(x, y);
  }
}

void OnCellsChanged(int y, int, int) { dirtyRow[static_cast<std::size_t>(y)] = true; }

void PaintDirtyRows() {
  for (int y = 1; y <= ScreenHeight(); ++y) {
    if (!dirtyRow[static_cast<std::size_t>(y)]) continue;
    PaintRow(y);
    dirtyRow[static_cast<std::size_t>(y)] = false;
  }
}

// The text goes out before the scroll, in the order it was written, so a
// line is sent as it would be typed instead of being placed afresh after it.
void OnScrolling() {
  PaintDirtyRows();
  const int width = ScreenWidth();
  const int height = ScreenHeight();
  // CR first also ends a wrap the terminal may hold pending.
  if (termY == height) {
    OutAppend("\r\n");
  } else {
    MoveTo(1, height);
    OutAppendByte('\n');
  }
  termX = 1;
  termY = height;
  // The rows lie one after another: the whole window moves up in one copy.
  std::copy_n(&ShownAt(1, 2), (height - 1) * width, &ShownAt(1, 1));
  for (int y = 1; y < height; ++y) {
    dirtyRow[static_cast<std::size_t>(y)] = dirtyRow[static_cast<std::size_t>(y + 1)];
  }
  // Terminals fill the new row in the current background, as they erase.
  const Shown blank = termAttr >= 0 ? Shown{' ', static_cast<std::uint8_t>(termAttr), true} : Shown{};
  for (int x = 1; x <= width; ++x) ShownAt(x, height) = blank;
  dirtyRow[static_cast<std::size_t>(height)] = true;
}

void OnCleared() {
  SetAttr(Attr());
  Csi();
  OutAppend("2J");
  for (int y = 1; y <= ScreenHeight(); ++y) {
    for (int x = 1; x <= ScreenWidth(); ++x) ShownAt(x, y) = Shown{' ', Attr(), true};
    dirtyRow[static_cast<std::size_t>(y)] = false;
  }
}

void OnBell() { bellPending = true; }

int Flush(bool) {
  PaintDirtyRows();
  if (bellPending) OutAppendByte('\a');
  bellPending = false;
  GoTo(CursorX(), CursorY());
  return OutSend();
}

void Finish() {
  Flush(false);
  // Our colours must not stay for the shell's prompt; what we drew stays.
  OutAppend("\x1b[0m\x1b[?25h");
  termAttr = -1;
  OutSend();
}

}  // namespace

int AnsiForeground(int dosColour) {
  const int base = kDosToAnsi[static_cast<std::size_t>(dosColour & 7)];
  return (dosColour & 8) != 0 ? 90 + base : 30 + base;
}

int AnsiBackground(int dosColour) { return 40 + kDosToAnsi[static_cast<std::size_t>(dosColour & 7)]; }

Renderer StartTerminalRenderer() {
  shown.fill(Shown{});
  dirtyRow.fill(false);
  termX = 0;
  termY = 0;
  termAttr = -1;
  bellPending = false;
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
