// The colour writer's two code sets. LORD colour codes (a backtick and one
// character) are rewritten as KDC codes by Lord2KDC; KDC carries out the KDC
// codes (a tilde, a code letter and its operands) on the console:
//   ~Bh   background H2N(h) mod 8        ~Cbf  attribute from two digits
//   ~Fh   foreground H2N(h), no blink    ~W    clear the window
//   ~Xnn  cursor to column nn            ~Ynn  cursor to row nn
//   ~Z    clear to the end of the row
// A tilde before any other character is dropped alone; a code cut short by
// the end of the text is dropped without acting.
#pragma once

#include <cstdint>

#include "rtl/bstring.h"

namespace velmorra {

using Str2 = rtl::BString<2>;

// The value of one hexadecimal digit (either case); 0 for anything else.
std::uint8_t H2N(char Hex);

// The attribute whose two hexadecimal digits are given, background first;
// a background digit from 8 to F sets the blink bit. A missing digit
// counts as 0.
void SetColor(Str2 Color);

// The text with every LORD colour code turned into its KDC code; what would
// pass 255 characters is lost from the end.
rtl::String Lord2KDC(rtl::String S);

// Carries out the codes of a text that holds a tilde, writing its characters
// one at a time around them, and returns the empty text; a text without a
// tilde comes back whole and nothing is written. Translates LORD codes first
// when UseLordColors is on.
rtl::String KDC(rtl::String S);

}  // namespace velmorra
