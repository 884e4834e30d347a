// The terminal renderer: shows the screen model on a live screen, so that
// after every flush the terminal shows exactly the model, each cell as its
// code page 437 glyph in the cell's colours (on POSIX by ECMA-48 control
// sequences and the terminal's character set; the Windows console takes the
// cells as they are).
//
// The model keeps its size; the terminal may differ from it (after a
// resize). The model is shown at the terminal's top-left corner, cut to the
// terminal's width, and on a terminal with fewer rows the part that holds
// the cursor's row is shown.
#pragma once

#include "rtl/console/renderer.h"
#include "rtl/console/terminal_abilities.h"

namespace rtl::console {

struct DeviceOutput {
  int columns = kDefaultWidth;  // the terminal's own size
  int rows = kDefaultHeight;
  bool backColourErase = true;  // erases fill with the current background
  bool newlineReturns = false;  // the terminal driver sends LF as CR LF (ONLCR)
  TerminalAbilities abilities;  // nothing else is sent
  // Cells written on before the renderer began, painted as the model has
  // them at the first flush (row 0: none).
  int strayRow = 0;
  int strayColumns = 0;
};

// Forgets what the terminal was thought to show; every cell is repainted
// when it next changes, and the stray cells at the first flush.
Renderer StartConsoleRenderer(const DeviceOutput& terminal);

}  // namespace rtl::console
