/*
 * Feeds the sent bytes to an off-screen libvterm terminal and collects its rows as plain cells.
 * Rows pushed off the top arrive through KeepScrolledRow while the input is being written, so they
 * are already in run.rows when the loop appends the final screen, which keeps the list in order
 * from top to bottom.
 */
#include "bench/screen_history.h"

#include <vterm.h>

namespace bench {
namespace {

int PaletteIndex(const VTermColor& colour, bool background) {
  if (background ? VTERM_COLOR_IS_DEFAULT_BG(&colour) : VTERM_COLOR_IS_DEFAULT_FG(&colour)) {
    return -1;
  }
  return VTERM_COLOR_IS_INDEXED(&colour) ? colour.indexed.idx : -1;
}

ShownCell FromEmulator(const VTermScreenCell& cell) {
  ShownCell shown;
  // An empty cell has no character; making it a space lets it compare equal to a written blank.
  shown.ch = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
  shown.fg = PaletteIndex(cell.fg, false);
  shown.bg = PaletteIndex(cell.bg, true);
  shown.blink = cell.attrs.blink != 0;
  return shown;
}

int KeepScrolledRow(int columns, const VTermScreenCell* cells, void* user) {
  auto* run = static_cast<ShownRun*>(user);
  ShownRow row;
  for (int x = 0; x < columns; ++x) row.push_back(FromEmulator(cells[x]));
  run->rows.push_back(std::move(row));
  return 1;
}

}  // namespace

ShownRun ReplayOnTerminal(std::string_view bytes, int rows, int columns) {
  ShownRun run;
  VTerm* vt = vterm_new(rows, columns);
  vterm_set_utf8(vt, 1);
  VTermScreen* screen = vterm_obtain_screen(vt);
  VTermScreenCallbacks callbacks{};
  callbacks.sb_pushline = KeepScrolledRow;
  // Must come before the input is written, or rows that scroll off would not be kept.
  vterm_screen_set_callbacks(screen, &callbacks, &run);
  vterm_screen_reset(screen, 1);
  vterm_input_write(vt, bytes.data(), bytes.size());
  vterm_screen_flush_damage(screen);

  VTermPos cursor{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt), &cursor);
  for (int y = 0; y <= cursor.row; ++y) {
    ShownRow row;
    for (int x = 0; x < columns; ++x) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen, VTermPos{y, x}, &cell);
      row.push_back(FromEmulator(cell));
    }
    run.rows.push_back(std::move(row));
  }
  // libvterm counts columns from 0.
  run.cursorColumn = cursor.col + 1;
  vterm_free(vt);
  return run;
}

}  // namespace bench
