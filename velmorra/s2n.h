// The number at the start of a text, as the door library reads cursor
// columns and rows out of two-character texts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rtl/bstring.h"

namespace velmorra {

// One parse of a whole text by the number rules: leading spaces, an optional
// sign, then decimal digits or "$" and hex digits, running to the end of the
// text. errorPos is the 1-based position of the first character that cannot
// continue the number (the length + 1 when the text ends too early), 0 when
// the whole text is a number; value is 0 whenever errorPos is not.
struct NumberParse {
  std::int32_t value = 0;
  std::size_t errorPos = 0;
};
NumberParse ParseNumber(const rtl::String& text);

// The value of the number at the start of I: a failed parse is retried once
// on the text before the error position. 0 when that fails too.
std::int32_t S2N(rtl::String I);

}  // namespace velmorra
