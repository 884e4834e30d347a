// What the console's parts share: the start of the model, the renderer and
// the keys; showing the model through the active renderer; waiting for a
// key; acting on a pending Ctrl-C.
#pragma once

#include "rtl/console/console_setup.h"
#include "rtl/console/key.h"

namespace rtl::console {

// Starts the model, the renderer the setup asks for, the output and the
// keys, and has the model shown before the run waits for another program
// (rtl/before_wait.h). Touches neither the terminal mode nor the exit
// sequence.
void StartConsole(const ConsoleSetup& setup);
// The renderer's last output (safe in a signal handler); nothing is shown
// after it.
void FinishRendering();

// Flushes the active renderer; a failed write is left in InOutRes for the
// caller's I/O check. beforeWait: a key or line is read next.
void Show(bool beforeWait);

// The terminal has another size, or is ours again after a stop.
void TerminalChanged(int columns, int rows);

// Waits for the next key; false at the end of the input. While it waits,
// the model is shown again whenever the terminal changes, and a Ctrl-C ends
// the run (HonourBreak).
bool WaitForKey(Key& key);

// When a Ctrl-C is pending: discards the keys waiting, shows "^C" and a
// line end, and ends the run with exit code 255. Returns otherwise.
void HonourBreak();

// Console writes, like file writes, do nothing once an error is pending
// (after honouring a pending Ctrl-C).
bool WritesBlocked();

}  // namespace rtl::console
