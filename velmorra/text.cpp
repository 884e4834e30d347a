/*
 * Capitalises a by-value copy, leaving the caller's text untouched.
 */
#include "velmorra/text.h"

#include "rtl/ascii.h"

namespace velmorra {

rtl::String s2u(rtl::String s) {
  for (std::size_t i = 0; i < s.length(); ++i) {
    // The gap is 32, so 'a' (97) becomes 'A' (65).
    if (s[i] >= 'a' && s[i] <= 'z') s[i] = static_cast<unsigned char>(s[i] - ('a' - 'A'));
  }
  return s;
}

}  // namespace velmorra
