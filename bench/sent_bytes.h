// What the bytes sent to a terminal are made of: text, and the control
// sequences by kind, so that a figure over the minimum shows where it comes
// from.
#pragma once

#include <string_view>

namespace bench {

struct SentBytes {
  long text = 0;         // glyphs, as UTF-8
  long sgrCount = 0;     // CSI ... m
  long sgrBytes = 0;
  long moveCount = 0;    // CSI ... H/G/C/A/B/D, CR, LF
  long moveBytes = 0;
  long eraseCount = 0;   // CSI ... J/K
  long eraseBytes = 0;
  long otherBytes = 0;   // anything else (mode changes, bell)
  long Total() const { return text + sgrBytes + moveBytes + eraseBytes + otherBytes; }
};

SentBytes ClassifySent(std::string_view bytes);

}  // namespace bench
