// The console renderer on POSIX: the device is a terminal, drawn by ECMA-48
// control sequences.
#include "rtl/console/console_renderer.h"

// The sequences sent, all ECMA-48 (xterm, VTE, tmux, GNU screen and the
// Linux console know them):
//   CSI y;x H   cursor to row y, column x (CSI y H for column 1, CSI H home)
//   CSI n m     SGR: 0 reset, 30-37/90-97 foreground, 40-47 background,
//               5 blink, 25 no blink; only the parts that change are sent.
//               A terminal of fewer than 16 colours gets the PC and BBS
//               way instead: 1 bold for a bright foreground, 30-37, 40-47,
//               5, and 0 to end bold or blink (ANSI.SYS knows no 22 or 25)
//   CSI K       erase to the end of the row, in the current background
//   CSI 2 J     erase the whole screen, in the current background
//   CSI t;b r   scroll region: only the model's rows scroll on a terminal
//               taller than the model (CSI r at exit)
//   CSI ? 25 h  cursor visible (at exit)
//   ESC 7, ESC 8  cursor save and restore (DEC's, known to all of these),
//               around the region's reset, which homes the cursor
// Of these, colours, bold, blink, the cursor's show and the scroll region go
// out only where the terminal's description lists them (TerminalAbilities):
// without a region, a terminal taller than the model is painted anew where
// the model scrolls.
//   CR, LF      a cursor move to the next row's start; LF on the bottom row
//               to scroll, BEL for the bell
// A character is never sent raw: each cell goes out as its code page 437
// glyph in the terminal's character set. The terminal's own line wrap is
// never relied on: after a character in the terminal's last column (where
// terminals wait to wrap and DOS does not) the cursor is placed again before
// anything else is sent.
//
// On a terminal whose erases do not fill with the current background (no
// "bce": GNU screen by default) the erases leave the terminal's own
// background, so the blank cells are painted as spaces instead.

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdint>
#include <string_view>

#include "rtl/console/attribute.h"
#include "rtl/console/charset.h"
#include "rtl/console/outbuf.h"
#include "rtl/decimal.h"
#include "rtl/posix/console/restore_sequence.h"
#include "rtl/static_storage.h"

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
// Our colours must not stay for the shell's prompt, nor a scroll region
// (its reset, which homes the cursor, between a cursor save and restore).
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kRestore = "\x1b[0m\x1b[?25h";
constexpr std::string_view kRestoreAndRegion = "\x1b[0m\x1b" "7\x1b[r\x1b" "8\x1b[?25h";
// Below this many colours the bright ones are bold.
constexpr int kOwnBrightColours = 16;
// termAttr when the terminal's SGR state is not known, and when it is the
// terminal's own default colours.
constexpr int kPenUnknown = -1;
constexpr int kPenDefault = -2;

// Indexed by model cell; only the rows in view mean anything.
RTL_LARGE_STATIC std::array<Shown, static_cast<std::size_t>(kMaxSide) * kMaxSide> shown{};
// The columns of each row that may differ from what the terminal shows; the
// cells outside them look the same already (none: from > to).
struct DirtyColumns {
  int from = kMaxSide + 1;
  int to = 0;
  bool Any() const { return from <= to; }
};
constexpr DirtyColumns kWholeRow{1, kMaxSide};
constexpr DirtyColumns kCleanRow{};
std::array<DirtyColumns, kMaxSide + 1> dirtyRow{};

DirtyColumns& DirtyAt(int y) { return dirtyRow[static_cast<std::size_t>(y)]; }

DeviceOutput terminal;
int top = 1;    // the model row on the terminal's first row
int termX = 0;  // the terminal's cursor, in terminal cells; 0 while not known
int termY = 0;
int termAttr = kPenUnknown;
bool bellPending = false;
bool repaintPending = false;
volatile std::sig_atomic_t scrollRegionSet = 0;  // also read by the stop handler
volatile std::sig_atomic_t cursorShowListed = 1;  // the same

int ColumnsInView() { return std::min(ScreenWidth(), terminal.columns); }
int RowsInView() { return std::min(ScreenHeight(), terminal.rows); }
int TerminalRow(int y) { return y - top + 1; }
bool InView(int y) { return y >= top && y < top + RowsInView(); }

// An erase to the end of a row covers model cells only, and fills them as
// the model's blanks need, when the terminal has bce and is no wider.
bool RowEraseFits() { return terminal.backColourErase && terminal.columns <= ScreenWidth(); }
bool ScreenEraseFits() { return RowEraseFits() && terminal.rows <= ScreenHeight(); }

bool IsBlank(unsigned char c) { return c == ' ' || c == 0; }

// A blank looks the same in any foreground (and blinking or not).
bool LooksSame(const Cell& m, const Shown& s) {
  if (!s.known) return false;
  if (m.ch == s.ch && m.attr == s.attr) return true;  // mostly
  return IsBlank(m.ch) && IsBlank(s.ch) && SameBackground(m.attr, s.attr);
}

Shown& ShownAt(int x, int y) {
  return shown[static_cast<std::size_t>((y - 1) * ScreenWidth() + (x - 1))];
}

// Row y of what the terminal shows, column 1 first; as many as the model's row.
Shown* ShownRow(int y) { return &ShownAt(1, y); }

void FillShownRow(int y, const Shown& with) { std::fill_n(ShownRow(y), ScreenWidth(), with); }

// Every row as `with`, each marked `dirty`.
void FillShownScreen(const Shown& with, const DirtyColumns& dirty) {
  std::fill_n(shown.begin(), ScreenWidth() * ScreenHeight(), with);
  for (int y = 1; y <= ScreenHeight(); ++y) DirtyAt(y) = dirty;
}

void Csi() { OutAppend("\x1b["); }

void LineEnd() { OutAppend(terminal.newlineReturns ? "\n" : "\r\n"); }

void AppendNumber(int n) {
  const DecimalText text = Decimal(n);
  OutAppend(text.view());
}

// x, y: terminal cells.
void MoveToCell(int x, int y) {
  if (termX == x && termY == y) return;
  if (x == 1 && termY == y) {
    OutAppendByte('\r');
  } else if (x == 1 && termY != 0 && y == termY + 1) {
    LineEnd();  // never on the bottom row: y is on the screen
  } else {
    Csi();
    if (y != 1 || x != 1) AppendNumber(y);
    if (x != 1) {
      OutAppendByte(';');
      AppendNumber(x);
    }
    OutAppendByte('H');
  }
  termX = x;
  termY = y;
}

void MoveTo(int x, int y) { MoveToCell(std::min(x, ColumnsInView()), TerminalRow(y)); }

// The SGR parameters of a DOS colour: 30-37 and 90-97 for a foreground,
// 40-47 for a background.
int AnsiForeground(int dosColour) {
  const int base = kDosToAnsi[static_cast<std::size_t>(dosColour & 7)];
  return (dosColour & 8) != 0 ? 90 + base : 30 + base;
}

int AnsiBackground(int dosColour) { return 40 + kDosToAnsi[static_cast<std::size_t>(dosColour & 7)]; }

// An SGR sequence, a parameter at a time (each 0-97); none without one.
class SgrSequence {
 public:
  void Add(int value) {
    if (started_) {
      OutAppendByte(';');
    } else {
      Csi();
      started_ = true;
    }
    if (value >= 10) OutAppendByte(static_cast<char>('0' + value / 10));
    OutAppendByte(static_cast<char>('0' + value % 10));
  }
  void End() {
    if (started_) OutAppendByte('m');
  }

 private:
  bool started_ = false;
};

// The PC and BBS way, for a terminal of fewer than 16 colours: a bright
// foreground is bold and its colour; bold and blink end only by a reset,
// after which the colours are given again. termAttr differs from attr.
void SendBbsAttrChange(std::uint8_t attr) {
  const TerminalAbilities& can = terminal.abilities;
  const bool known = termAttr >= 0;
  const auto sent = static_cast<std::uint8_t>(known ? termAttr : 0);
  const bool bold = can.bold && ForegroundOf(attr) >= 8;
  const bool blink = can.blink && BlinkOf(attr);
  const bool sentBold = known && can.bold && ForegroundOf(sent) >= 8;
  const bool sentBlink = known && can.blink && BlinkOf(sent);
  const bool reset = termAttr == kPenUnknown || (sentBold && !bold) || (sentBlink && !blink);
  const bool allAnew = reset || !known;  // the terminal's own colours, or a reset's
  SgrSequence sgr;
  if (reset) sgr.Add(0);
  if (bold && (allAnew || !sentBold)) sgr.Add(1);
  if (can.colours > 0) {
    const int fg = ForegroundOf(attr) & 7;
    const int bg = BackgroundOf(attr);
    if (allAnew || fg != (ForegroundOf(sent) & 7)) sgr.Add(AnsiForeground(fg));
    if (allAnew || bg != BackgroundOf(sent)) sgr.Add(AnsiBackground(bg));
  }
  if (blink && (allAnew || !sentBlink)) sgr.Add(5);
  sgr.End();
  termAttr = attr;
}

// Sends the SGR sequence that gives the terminal attr, only what changed;
// termAttr differs from attr.
void SendAttrChange(std::uint8_t attr) {
  if (terminal.abilities.colours < kOwnBrightColours) return SendBbsAttrChange(attr);
  const int fg = ForegroundOf(attr);
  const int bg = BackgroundOf(attr);
  const bool blink = BlinkOf(attr) && terminal.abilities.blink;
  SgrSequence sgr;
  if (termAttr < 0) {
    if (termAttr == kPenUnknown) sgr.Add(0);
    sgr.Add(AnsiForeground(fg));
    sgr.Add(AnsiBackground(bg));
    if (blink) sgr.Add(5);
  } else {
    const auto sent = static_cast<std::uint8_t>(termAttr);
    if (fg != ForegroundOf(sent)) sgr.Add(AnsiForeground(fg));
    if (bg != BackgroundOf(sent)) sgr.Add(AnsiBackground(bg));
    if (blink != (BlinkOf(sent) && terminal.abilities.blink)) sgr.Add(blink ? 5 : 25);
  }
  sgr.End();
  termAttr = attr;
}

// Most cells are in the attribute the terminal has already.
void SendAttr(std::uint8_t attr) {
  if (termAttr != attr) SendAttrChange(attr);
}

void ResetPen() {
  if (termAttr == kPenDefault) return;
  OutAppend("\x1b[0m");
  termAttr = kPenDefault;
}

int Digits(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }

// The bytes MoveTo(x, y) would send.
int MoveCost(int x, int y) {
  const int row = TerminalRow(y);
  if (x == 1 && termY == row) return 1;
  if (x == 1 && termY != 0 && row == termY + 1) return terminal.newlineReturns ? 1 : 2;
  return 3 + Digits(row) + (x != 1 ? 1 + Digits(x) : 0);
}

// A blank needs only its background, so it goes out as a space under the
// terminal's attribute when the backgrounds agree.
bool BlankFitsTerminalAttr(const Cell& cell) {
  return IsBlank(cell.ch) && termAttr >= 0 &&
         SameBackground(cell.attr, static_cast<std::uint8_t>(termAttr));
}

// Paints the model's cell in column x, `seen` being what the terminal shows there.
void PaintCell(int x, const Cell& cell, Shown& seen) {
  if (BlankFitsTerminalAttr(cell)) {
    OutAppendByte(' ');
    seen = Shown{' ', static_cast<std::uint8_t>(termAttr), true};
  } else {
    SendAttr(cell.attr);
    OutAppendGlyph(cell.ch);
    seen = Shown{cell.ch, cell.attr, true};
  }
  // In the terminal's last column it holds its wrap pending; place the
  // cursor afresh before the next character.
  termX = x < terminal.columns ? x + 1 : 0;
}

// The bytes that painting the cells from the terminal's cursor up to x
// would take, or -1 when one of them would need another attribute.
int GapCost(int x, const Cell* row) {
  int cost = 0;
  for (int g = termX; g < x; ++g) {
    const Cell& cell = row[g - 1];
    if (BlankFitsTerminalAttr(cell)) {
      ++cost;
    } else if (cell.attr == termAttr) {
      cost += static_cast<int>(ShownGlyph(cell.ch).size());
    } else {
      return -1;
    }
  }
  return cost;
}

// Gets the terminal's cursor to x, y: over the cells on the way when that
// is shorter than a cursor move (they are painted as the model has them).
void GoTo(int x, int y) {
  if (termY == TerminalRow(y) && termX != 0 && termX < x && x <= ColumnsInView()) {
    const Cell* row = RowCells(y);
    const int gap = GapCost(x, row);
    if (gap >= 0 && gap <= MoveCost(x, y)) {
      Shown* seen = ShownRow(y);
      for (int g = termX; g < x; ++g) PaintCell(g, row[g - 1], seen[g - 1]);
      return;
    }
  }
  MoveTo(x, y);
}

void EraseTail(int x, int y) {
  MoveTo(x, y);
  SendAttr(CellAt(x, y).attr);
  Csi();
  OutAppendByte('K');
  std::fill_n(ShownRow(y) + (x - 1), ColumnsInView() - x + 1,
              Shown{' ', static_cast<std::uint8_t>(termAttr), true});
}

// The first column of the row's trailing run of blanks in one background,
// within the columns in view.
int BlankTailStart(int y) {
  const Cell* row = RowCells(y);
  const int last = ColumnsInView();
  if (!IsBlank(row[last - 1].ch)) return last + 1;
  const std::uint8_t attr = row[last - 1].attr;
  int start = last;
  while (start > 1 && IsBlank(row[start - 2].ch) && SameBackground(row[start - 2].attr, attr)) {
    --start;
  }
  return start;
}

// Only the dirty columns are looked at: the cells outside them would be
// passed over as looking the same.
void PaintRow(int y, const DirtyColumns& dirty) {
  const int last = ColumnsInView();
  const int tail = RowEraseFits() ? BlankTailStart(y) : last + 1;
  const int to = std::min(last, dirty.to);
  const Cell* model = RowCells(y);
  Shown* seen = ShownRow(y);
  for (int x = std::max(1, dirty.from); x <= to; ++x) {
    if (LooksSame(model[x - 1], seen[x - 1])) continue;
    if (x >= tail && last - x + 1 >= kMinEraseRun) {
      EraseTail(x, y);
      return;
    }
    GoTo(x, y);
    PaintCell(x, model[x - 1], seen[x - 1]);
  }
}

void OnCellsChanged(int y, int x1, int x2) {
  DirtyColumns& d = DirtyAt(y);
  d.from = std::min(d.from, x1);
  d.to = std::max(d.to, x2);
}

bool WhollyBlank(int y) {
  const Cell* row = RowCells(y);
  const std::uint8_t attr = row[0].attr;
  for (int x = 1; x <= ColumnsInView(); ++x) {
    const Cell& cell = row[x - 1];
    if (!IsBlank(cell.ch) || !SameBackground(cell.attr, attr)) return false;
  }
  return true;
}

// Where erases do not fill, a blank row costs a space per cell. A row the
// cursor has not left yet is mostly written to next (the new bottom row of
// a scroll above all), so while it is wholly blank it waits for its text,
// or for a wait for a key, and is painted once.
bool PaintLater(int y, bool beforeWait) {
  return !beforeWait && !RowEraseFits() && y >= CursorY() && WhollyBlank(y);
}

// The dirty rows out of view stay dirty, and so do the rows left for later.
void PaintDirtyRows(bool beforeWait) {
  for (int y = top; y < top + RowsInView(); ++y) {
    if (!DirtyAt(y).Any() || PaintLater(y, beforeWait)) continue;
    PaintRow(y, DirtyAt(y));
    DirtyAt(y) = kCleanRow;
  }
}

void SetScrollRegion() {
  const bool wanted = terminal.rows > ScreenHeight() && terminal.abilities.scrollRegion;
  if (!wanted && !scrollRegionSet) return;
  Csi();
  if (wanted) {
    OutAppend("1;");
    AppendNumber(ScreenHeight());
  }
  OutAppendByte('r');
  scrollRegionSet = wanted ? 1 : 0;
  termX = 0;  // a new region homes the cursor
  termY = 0;
}

// Line feeds on the bottom row in view: what the terminal shows moves up
// `count` rows and as many new rows come in at the bottom, filled as its
// erases fill.
void FeedLines(int count) {
  if (terminal.rows > ScreenHeight() && !scrollRegionSet) SetScrollRegion();
  // A terminal wider than the model would fill the new rows beyond the
  // model's edge in our colours.
  if (terminal.backColourErase && !RowEraseFits()) ResetPen();
  const int bottom = RowsInView();
  if (termY == bottom) {
    LineEnd();  // CR first also ends a wrap the terminal may hold pending
  } else {
    MoveToCell(1, bottom);
    OutAppendByte('\n');
  }
  for (int i = 1; i < count; ++i) OutAppendByte('\n');
  termX = 1;
  termY = bottom;
}

// What a row that came in at the bottom shows: the current background where
// erases fill with it, else the terminal's own (unknown to us).
Shown FedRowCell() {
  if (RowEraseFits() && termAttr >= 0) return Shown{' ', static_cast<std::uint8_t>(termAttr), true};
  return Shown{};
}

// The terminal cleared to its own colours and every row in view to paint,
// from the model's top row as far as the view keeps row `keep` in it.
void Repaint(int keep) {
  top = std::max(1, keep - RowsInView() + 1);
  ResetPen();
  SetScrollRegion();
  OutAppend("\x1b[H\x1b[2J");
  termX = 1;
  termY = 1;
  FillShownScreen(Shown{}, kWholeRow);
  repaintPending = false;
}

// Brings model row y into view: the view follows it down by line feeds,
// and anywhere else by a repaint.
void KeepInView(int y) {
  if (InView(y)) return;
  const int shift = y - (top + RowsInView() - 1);
  if (shift <= 0 || shift >= RowsInView()) return Repaint(y);
  FeedLines(shift);
  top += shift;
  const Shown fed = FedRowCell();
  for (int row = top + RowsInView() - shift; row < top + RowsInView(); ++row) {
    FillShownRow(row, fed);
    DirtyAt(row) = kWholeRow;
  }
}

// Where the terminal is taller than the model and has no scroll region, a
// line feed on the model's bottom row would not scroll it: what it shows
// is painted anew instead.
bool ScrollsOnlyByRepaint() {
  return terminal.rows > ScreenHeight() && !terminal.abilities.scrollRegion;
}

// The text goes out before the scroll, in the order it was written, so a
// line is sent as it would be typed instead of being placed afresh after it.
void OnScrolling() {
  if (ScrollsOnlyByRepaint()) {
    repaintPending = true;
    return;
  }
  const int width = ScreenWidth();
  const int height = ScreenHeight();
  if (repaintPending) Repaint(height);
  KeepInView(height);
  PaintDirtyRows(false);
  FeedLines(1);
  // The rows lie one after another: the whole window moves up in one copy.
  std::copy_n(ShownRow(2), (height - 1) * width, ShownRow(1));
  for (int y = 1; y < height; ++y) DirtyAt(y) = DirtyAt(y + 1);
  // The model's new bottom row is blank in the current attribute: where the
  // fed row looks the same already, nothing in it is to be painted.
  const Shown fed = FedRowCell();
  FillShownRow(height, fed);
  const bool fedLooksSame = fed.known && IsBlank(fed.ch) && SameBackground(fed.attr, Attr());
  DirtyAt(height) = fedLooksSame ? kCleanRow : kWholeRow;
}

// ANSI.SYS and the BBS terminals home the cursor with the erase of the
// screen, the others leave it: it is placed afresh after it.
void CursorUnknownAfterErase() {
  termX = 0;
  termY = 0;
}

void OnCleared() {
  if (repaintPending) Repaint(1);
  top = 1;
  if (ScreenEraseFits()) {
    SendAttr(Attr());
    Csi();
    OutAppend("2J");
    CursorUnknownAfterErase();
    FillShownScreen(Shown{' ', Attr(), true}, kCleanRow);
    return;
  }
  // The erase leaves the terminal's own background: every cell is painted.
  if (terminal.backColourErase) ResetPen();
  OutAppend("\x1b[2J");
  CursorUnknownAfterErase();
  FillShownScreen(Shown{}, kWholeRow);
}

void OnBell() { bellPending = true; }

dos::DosCode Flush(bool beforeWait) {
  if (repaintPending) Repaint(CursorY());
  KeepInView(CursorY());
  PaintDirtyRows(beforeWait);
  if (bellPending) OutAppendByte('\a');
  bellPending = false;
  GoTo(CursorX(), CursorY());
  return OutSend();
}

void Finish() {
  Flush(true);
  // What we drew stays.
  OutAppend(TerminalRestoreSequence());
  termAttr = kPenUnknown;
  scrollRegionSet = 0;
  OutSend();
}

void OnTerminalChanged(const DeviceOutput& now) {
  terminal = now;
  terminal.columns = std::clamp(terminal.columns, 1, kMaxSide);
  terminal.rows = std::clamp(terminal.rows, 1, kMaxSide);
  OutDiscard();  // half-sent sequences of the old picture would only get in the way
  termX = 0;
  termY = 0;
  termAttr = kPenUnknown;
  repaintPending = true;
}

}  // namespace

std::string_view TerminalRestoreSequence() {
  const std::string_view all = scrollRegionSet != 0 ? kRestoreAndRegion : kRestore;
  // Both end with the cursor's show.
  return cursorShowListed != 0 ? all : all.substr(0, all.size() - kShowCursor.size());
}

namespace {

// The cells the start-up wrote on are painted as the model has them at
// the first flush, like any that changed.
void NoteStrayCells(const DeviceOutput& output) {
  if (output.strayRow < 1 || output.strayRow > kMaxSide || output.strayColumns < 1) return;
  DirtyAt(output.strayRow) = DirtyColumns{1, std::min(output.strayColumns, kMaxSide)};
}

}  // namespace

Renderer StartConsoleRenderer(const DeviceOutput& output) {
  // Only the model's cells were ever written (the model in place until the
  // new one replaces it, 80x25 before the first): the rest of the array,
  // never touched, costs no memory.
  std::fill_n(shown.begin(), ScreenWidth() * ScreenHeight(), Shown{});
  dirtyRow.fill(kCleanRow);
  terminal = output;
  top = 1;
  termX = 0;
  termY = 0;
  termAttr = kPenUnknown;
  bellPending = false;
  repaintPending = false;
  scrollRegionSet = 0;
  cursorShowListed = output.abilities.showCursor ? 1 : 0;
  NoteStrayCells(output);
  Renderer r;
  r.hooks.cellsChanged = OnCellsChanged;
  r.hooks.scrolling = OnScrolling;
  r.hooks.cleared = OnCleared;
  r.hooks.bell = OnBell;
  r.flush = Flush;
  r.finish = Finish;
  r.terminalChanged = OnTerminalChanged;
  return r;
}

}  // namespace rtl::console
