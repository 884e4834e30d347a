// How a line on standard error ends on each system, for the shared
// diagnostic line (diagnostic.cpp).
#pragma once

#include <string_view>

namespace rtl {

extern const std::string_view kErrorLineEnd;

}  // namespace rtl
