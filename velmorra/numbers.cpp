#include "velmorra/numbers.h"

#include <charconv>
#include <cstddef>

namespace velmorra {

rtl::String N2S(std::int32_t n) {
  char text[11];  // "-2147483648" is the longest
  const auto done = std::to_chars(text, text + sizeof text, n);
  return rtl::String(std::string_view(text, static_cast<std::size_t>(done.ptr - text)));
}

rtl::String Comma(std::int32_t FS) {
  const rtl::String plain = N2S(FS);
  // The minus sign is not a digit: counting it would put a comma right after
  // it (-,123) for amounts of three, six or nine digits.
  const std::size_t first = (FS < 0) ? 1u : 0u;
  const std::size_t digits = plain.length() - first;
  rtl::String grouped;
  if (first == 1) grouped.push_back('-');
  for (std::size_t i = 0; i < digits; ++i) {
    grouped.push_back(plain[first + i]);
    const std::size_t left = digits - 1 - i;
    if (left > 0 && left % 3 == 0) grouped.push_back(',');
  }
  return grouped;
}

}  // namespace velmorra
