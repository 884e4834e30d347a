// The plain renderer, for an output that is no terminal (a pipe, a file, a
// dumb terminal): the rows of the screen model as lines in the locale's
// character set, no control
// sequences, so that a redirected run leaves a readable log.
//
// A row is written once, without its trailing blanks and with LF after it,
// when the cursor leaves it downward (line feed, wrap, scroll), or when the
// cursor moves away from it, the screen is cleared or the run ends after it
// was written to. Before a wait for a key the row so far is written without
// a line end, so a prompt shows before its answer is read; the rest of the
// row follows when it is left.
#pragma once

#include "rtl/console/renderer.h"

namespace rtl::console {

// crBeforeLf: a terminal whose driver does not turn LF into CR LF.
Renderer StartPlainRenderer(bool crBeforeLf);

}  // namespace rtl::console
