// What a terminal's description lists of the sequences the console
// renderer may send beyond cursor addressing, erases and SGR 0: how many
// colours it has, bold and blink, showing the cursor, a scroll region. The
// renderer sends nothing it lacks. The Windows console takes cells, not
// sequences: it keeps the full set.
#pragma once

namespace rtl::console {

struct TerminalAbilities {
  // 16 or more: the bright foregrounds have colours of their own (SGR
  // 90-97); 1 to 15: a bright foreground is bold and its colour, the PC
  // and BBS way; 0: no colour at all.
  int colours = 16;
  bool bold = true;          // SGR 1
  bool blink = true;         // SGR 5
  bool showCursor = true;    // CSI ? 25 h
  bool scrollRegion = true;  // CSI t;b r, with the cursor saved around its reset (ESC 7, ESC 8)
};

// What a description that lists none of them leaves.
inline constexpr TerminalAbilities kNoAbilities{0, false, false, false, false};

}  // namespace rtl::console
