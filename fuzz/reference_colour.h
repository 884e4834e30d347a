// An independent model of the LORD colour-code translation, for comparison
// with the library's: one forward pass instead of a search from the start of
// the text for each backtick, which gives the same text because every
// backtick before the current one is already gone and no code holds one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fuzz {

std::string ReferenceLord2KDC(std::string_view text);

// The attribute that two hexadecimal digits spell, background first; a
// missing or non-hexadecimal digit counts as 0.
std::uint8_t ReferenceAttribute(std::string_view digits);

}  // namespace fuzz
