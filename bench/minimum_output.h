// The fewest bytes that show a run's rows on a terminal, to judge what the
// console's renderer sends. The model, on a terminal whose own colours are
// unknown:
//   clear    the screen is cleared once at the start (CSI 2 J, CSI H), in
//            the background its first row ends with; on a terminal without
//            back-colour erase the clear leaves the terminal's own colours,
//            so every cell of another background is painted;
//   glyphs   every cell of a row up to its last one that differs from that
//            clear, as UTF-8; a run of clear blanks inside a row costs the
//            fewer of its blanks and a cursor-forward (CSI n C);
//   colours  one SGR sequence, of only the parameters that change, wherever
//            the attribute a cell needs differs from the one before (a blank
//            needs only its background), and a reset at the end;
//   moves    CR LF from one row to the next (LF alone after an empty row),
//            and a column move (CSI n G) when the cursor ends elsewhere.
#pragma once

#include "bench/screen_history.h"

namespace bench {

struct MinimumOutput {
  long clearBytes = 0;
  long glyphBytes = 0;
  long attributeChanges = 0;
  long attributeBytes = 0;
  long moveBytes = 0;
  long Total() const { return clearBytes + glyphBytes + attributeBytes + moveBytes; }
};

MinimumOutput MinimumFor(const ShownRun& run, bool backColourErase = true);

}  // namespace bench
