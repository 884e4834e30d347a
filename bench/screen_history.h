// Everything a terminal showed during a run, as a terminal emulator
// (libvterm) draws it from the bytes the program sent: the rows that
// scrolled off the top, oldest first, then the final screen's rows down to
// the cursor's row. A run that clears the screen only at its start and never
// rewrites a row it has left shows each of these rows once.
#pragma once

#include <string_view>
#include <vector>

namespace bench {

struct ShownCell {
  char32_t ch = U' ';
  int fg = -1;  // palette index 0-15; -1 the terminal's default colour
  int bg = -1;
  bool blink = false;
};

using ShownRow = std::vector<ShownCell>;

struct ShownRun {
  std::vector<ShownRow> rows;
  int cursorColumn = 1;  // on the last row, from 1
};

ShownRun ReplayOnTerminal(std::string_view bytes, int rows, int columns);

}  // namespace bench
