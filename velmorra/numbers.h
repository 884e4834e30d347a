// Numbers as text: the decimal text of a longint, and the same grouped in
// thousands for the listing of amounts.
#pragma once

#include <cstdint>

#include "rtl/bstring.h"

namespace velmorra {

// Decimal text of n: a minus sign when negative, no blanks, no leading zeros.
rtl::String N2S(std::int32_t n);

// Decimal text of FS with a comma between groups of three digits. A negative
// value is grouped by its digits alone: -123456 gives -123,456.
rtl::String Comma(std::int32_t FS);

}  // namespace velmorra
