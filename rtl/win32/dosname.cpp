// DOS names on Windows: the system itself matches names in any case, so only
// the shape of a path is left to the run-time.
#include "rtl/dosname.h"

namespace rtl::dos {

// A DOS path separates its parts with '\' (Windows also takes '/'), and a
// drive letter ends at its ':'.
std::size_t LastComponentStart(std::string_view path) {
  const std::size_t sep = path.find_last_of("\\/:");
  return sep == std::string_view::npos ? 0 : sep + 1;
}

}  // namespace rtl::dos
