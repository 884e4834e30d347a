#include "rtl/dospath_system.h"

namespace rtl::dos {

// A DOS path separates its parts with '\' (Windows also takes '/'), and a
// drive letter ends at its ':'.
constinit const std::string_view kPathSeparators = "\\/:";

}  // namespace rtl::dos
