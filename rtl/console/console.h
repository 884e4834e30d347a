// What the console's parts share: showing the model through the active
// renderer, and acting on a pending Ctrl-C.
#pragma once

namespace rtl::console {

// Flushes the active renderer; a failed write is left in InOutRes for the
// caller's I/O check. beforeWait: a key or line is read next.
void Show(bool beforeWait);

// When a Ctrl-C is pending: discards the keys waiting, shows "^C" and a
// line end, and ends the run with exit code 255. Returns otherwise.
void HonourBreak();

}  // namespace rtl::console
