// An independent model of the library's number rules (S2N), written over a
// 64-bit accumulator so that every range test is a plain comparison.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace fuzz {

struct ReferenceParse {
  std::int32_t value = 0;
  std::size_t errorPos = 0;  // 1-based; 0 when the whole text is a number
};

ReferenceParse ReferenceParseNumber(std::string_view text);
std::int32_t ReferenceS2N(std::string_view text);

}  // namespace fuzz
