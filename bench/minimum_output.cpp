/*
 * Prices a replayed run by walking its cells, without building any output. MinimumFor takes the
 * rows from top to bottom and hands one Pen through the PaintRow calls, so a colour left by one
 * row is still in force on the next. Each attribute change is priced against that pen, so the
 * order of rows matters.
 */
#include "bench/minimum_output.h"

#include <algorithm>
#include <string>

namespace bench {
namespace {

struct Pen {
  int fg = -1;
  int bg = -1;
  bool blink = false;
};

long Digits(int n) { return static_cast<long>(std::to_string(n).size()); }

// Indexes 0-7 give 30-37 and those from 8 give 90 up, so 9 gives 91.
int ForegroundParameter(int fg) { return fg < 0 ? 39 : fg < 8 ? 30 + fg : 90 + fg - 8; }
int BackgroundParameter(int bg) { return bg < 0 ? 49 : bg < 8 ? 40 + bg : 100 + bg - 8; }

// CSI, the parameters joined by ';', and 'm'.
long SgrBytes(const Pen& from, const Pen& to) {
  // ESC, [ and m make 3; going from the default pen to fg 1 on bg 4 adds 31, 44 and one ';', 8
  // bytes in all.
  long bytes = 3;
  long parameters = 0;
  auto add = [&](int value) {
    bytes += Digits(value);
    ++parameters;
  };
  if (to.fg != from.fg) add(ForegroundParameter(to.fg));
  if (to.bg != from.bg) add(BackgroundParameter(to.bg));
  if (to.blink != from.blink) add(to.blink ? 5 : 25);
  return bytes + std::max(0L, parameters - 1);
}

void ChangePen(Pen& pen, const Pen& wanted, MinimumOutput& m) {
  if (wanted.fg == pen.fg && wanted.bg == pen.bg && wanted.blink == pen.blink) return;
  m.attributeBytes += SgrBytes(pen, wanted);
  ++m.attributeChanges;
  pen = wanted;
}

long CursorForwardBytes(int columns) { return 3 + Digits(columns); }

bool IsClear(const ShownCell& cell, int clearBg) { return cell.ch == U' ' && cell.bg == clearBg; }

long Utf8Length(char32_t ch) { return ch < 0x80 ? 1 : ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4; }

// Paints one row from its first column; returns the column after the last
// cell painted (1 for an empty row).
int PaintRow(const ShownRow& row, int clearBg, Pen& pen, MinimumOutput& m) {
  int end = static_cast<int>(row.size());
  while (end > 0 && IsClear(row[static_cast<std::size_t>(end - 1)], clearBg)) --end;
  int gap = 0;
  for (int x = 0; x < end; ++x) {
    const ShownCell& cell = row[static_cast<std::size_t>(x)];
    if (IsClear(cell, clearBg)) {
      ++gap;
      continue;
    }
    // A gap is paid for only once a painted cell follows it: 3 blanks cost 3, since CSI 3 C takes
    // 4, but 10 cost 5.
    if (gap > 0) m.glyphBytes += std::min<long>(gap, CursorForwardBytes(gap));
    gap = 0;
    Pen wanted{cell.fg, cell.bg, cell.blink};
    if (cell.ch == U' ') wanted = Pen{pen.fg, cell.bg, pen.blink};
    ChangePen(pen, wanted, m);
    m.glyphBytes += Utf8Length(cell.ch);
  }
  return end + 1;
}

}  // namespace

MinimumOutput MinimumFor(const ShownRun& run, bool backColourErase) {
  MinimumOutput m;
  if (run.rows.empty()) return m;
  Pen pen;
  const int clearBg = !backColourErase || run.rows.front().empty() ? -1 : run.rows.front().back().bg;
  // Free when clearBg is -1, as the pen starts there.
  ChangePen(pen, Pen{pen.fg, clearBg, pen.blink}, m);
  m.clearBytes = 4 + 3;  // CSI 2 J, CSI H
  int column = 1;
  for (std::size_t r = 0; r < run.rows.size(); ++r) {
    if (r > 0) m.moveBytes += column == 1 ? 1 : 2;
    column = PaintRow(run.rows[r], clearBg, pen, m);
  }
  // Moving to column 12 costs 2 + 2 + 1 = 5 bytes.
  if (column != run.cursorColumn) m.moveBytes += 2 + Digits(run.cursorColumn) + 1;
  if (pen.fg != -1 || pen.bg != -1 || pen.blink) {  // the terminal's own colours back
    m.attributeBytes += 4;  // CSI 0 m
    ++m.attributeChanges;
  }
  return m;
}

}  // namespace bench
