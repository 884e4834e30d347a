#include "rtl/console/plain_renderer.h"

#include <array>

#include "rtl/console/outbuf.h"

namespace rtl::console {
namespace {

struct RowLog {
  bool dirty = false;   // changed since it was last written
  bool logged = false;  // written at least once
  int shown = 0;        // columns already written before a wait
};

std::array<RowLog, kMaxSide + 1> rows{};
bool crBeforeLf = false;

RowLog& Row(int y) { return rows[static_cast<std::size_t>(y)]; }

bool IsBlank(unsigned char c) { return c == ' ' || c == 0; }

void WriteCells(int y, int from, int to) {
  const Cell* row = RowCells(y);
  for (int x = from; x <= to; ++x) OutAppendGlyph(row[x - 1].ch);
}

// The last column with something on it to show; 0 for a blank row.
int LastShownColumn(int y) {
  const Cell* row = RowCells(y);
  int last = ScreenWidth();
  while (last > 0 && IsBlank(row[last - 1].ch)) --last;
  return last;
}

void WriteRow(int y) {
  WriteCells(y, Row(y).shown + 1, LastShownColumn(y));
  if (crBeforeLf) OutAppendByte('\r');
  OutAppendByte('\n');
  Row(y) = RowLog{false, true, 0};
}

// An unwritten row left downward is an empty line of the log; a row left
// any other way is only written when something is on it to show.
void OnLeavingRow(int y, bool down) {
  const RowLog& row = Row(y);
  const bool write = down ? (!row.logged || row.dirty) : (row.dirty || row.shown > 0);
  if (write) WriteRow(y);
}

void OnCellsChanged(int y, int, int) { Row(y).dirty = true; }

void OnScrolling() {
  const int height = ScreenHeight();
  for (int y = 1; y < height; ++y) Row(y) = Row(y + 1);
  Row(height) = RowLog{};
}

void OnCleared() { rows.fill(RowLog{}); }

dos::DosCode Flush(bool beforeWait) {
  if (beforeWait) {
    const int y = CursorY();
    const int upTo = CursorX() - 1;
    if (upTo > Row(y).shown) {
      WriteCells(y, Row(y).shown + 1, upTo);
      Row(y).shown = upTo;
    }
  }
  return OutSend();
}

void Finish() {
  OnLeavingRow(CursorY(), false);
  OutSend();
}

}  // namespace

Renderer StartPlainRenderer(bool crBeforeLfWanted) {
  rows.fill(RowLog{});
  crBeforeLf = crBeforeLfWanted;
  Renderer r;
  r.hooks.cellsChanged = OnCellsChanged;
  r.hooks.leavingRow = OnLeavingRow;
  r.hooks.scrolling = OnScrolling;
  r.hooks.cleared = OnCleared;
  r.flush = Flush;
  r.finish = Finish;
  return r;
}

}  // namespace rtl::console
