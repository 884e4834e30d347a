// The terminal renderer: shows the screen model on a terminal with ECMA-48
// control sequences and the glyphs of the terminal's character set, so that
// after every flush the terminal shows exactly the model.
//
// The model keeps its size; the terminal may differ from it (after a
// resize). The model is shown at the terminal's top-left corner, cut to the
// terminal's width, and on a terminal with fewer rows the part that holds
// the cursor's row is shown.
#pragma once

#include <string_view>

#include "rtl/console/renderer.h"

namespace rtl::console {

struct TerminalOutput {
  int columns = kDefaultWidth;  // the terminal's own size
  int rows = kDefaultHeight;
  bool backColourErase = true;  // erases fill with the current background
  bool newlineReturns = false;  // the terminal driver sends LF as CR LF (ONLCR)
};

// Forgets what the terminal was thought to show; every cell is repainted
// when it next changes.
Renderer StartTerminalRenderer(const TerminalOutput& terminal);

// What gives the terminal back at exit or a stop: the terminal's own
// colours, no scroll region, the cursor visible. Safe in a signal handler.
std::string_view TerminalRestoreSequence();

// The SGR parameters that select a DOS attribute, for a terminal in an
// unknown state: "0;3x;4x" (bright foregrounds 9x), ";5" for blink.
int AnsiForeground(int dosColour);  // 30-37, 90-97
int AnsiBackground(int dosColour);  // 40-47

}  // namespace rtl::console
