// The console renderer: draws the screen model on the console device cell
// by cell, so that after every flush the device shows exactly the model,
// each cell as its code page 437 glyph in the cell's colours (on POSIX a
// terminal, by ECMA-48 control sequences in its character set; on Windows
// the console, which takes the cells as they are).
//
// The model keeps its size; the device may differ from it (after a
// resize). The model is shown at the device's top-left corner, cut to its
// width, and on a device with fewer rows the part that holds the cursor's
// row is shown.
#pragma once

#include "rtl/console/renderer.h"
#include "rtl/console/terminal_abilities.h"

namespace rtl::console {

// What the renderer draws on: the device's size, and what a terminal does
// with erases and line feeds (the Windows console renderer needs neither).
struct DeviceOutput {
  int columns = kDefaultWidth;  // the device's own size
  int rows = kDefaultHeight;
  bool backColourErase = true;  // erases fill with the current background
  bool newlineReturns = false;  // the terminal driver sends LF as CR LF (ONLCR)
  TerminalAbilities abilities;  // nothing else is sent
  // Cells written on before the renderer began, painted as the model has
  // them at the first flush (row 0: none).
  int strayRow = 0;
  int strayColumns = 0;
};

// Forgets what the device was thought to show; every cell is repainted
// when it next changes, and the stray cells at the first flush.
Renderer StartConsoleRenderer(const DeviceOutput& device);

}  // namespace rtl::console
