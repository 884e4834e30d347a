// A number in decimal, as DOS's Str writes a longint: a '-' before a
// negative one, no blanks. Made by hand, without a locale or the heap, so
// that a signal handler may use it too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace rtl {

// The text lives in the value: a view of it is only taken of a named one,
// which outlives the view.
struct DecimalText {
  char digits[11] = {};  // "-2147483648" is the longest
  std::size_t start = sizeof digits;
  std::string_view view() const& { return {digits + start, sizeof digits - start}; }
  std::string_view view() const&& = delete;
};

constexpr DecimalText Decimal(std::int32_t value) {
  DecimalText text;
  // The magnitude as unsigned, so that -2147483648 needs no special case.
  std::uint32_t rest = value < 0 ? 0u - static_cast<std::uint32_t>(value)
                                 : static_cast<std::uint32_t>(value);
  do {
    text.digits[--text.start] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  if (value < 0) text.digits[--text.start] = '-';
  return text;
}

}  // namespace rtl
