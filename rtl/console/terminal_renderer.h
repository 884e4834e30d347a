// The terminal renderer: shows the screen model on a terminal with ECMA-48
// control sequences and UTF-8 glyphs, so that after every flush the terminal
// shows exactly the model.
#pragma once

#include "rtl/console/renderer.h"

namespace rtl::console {

// Forgets what the terminal was thought to show; every cell is repainted
// when it next changes.
Renderer StartTerminalRenderer();

// The SGR parameters that select a DOS attribute, for a terminal in an
// unknown state: "0;3x;4x" (bright foregrounds 9x), ";5" for blink.
int AnsiForeground(int dosColour);  // 30-37, 90-97
int AnsiBackground(int dosColour);  // 40-47

}  // namespace rtl::console
