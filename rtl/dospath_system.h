// What separates the parts of a path: each system's own characters, for the
// shared splitting of names (dospath.cpp).
#pragma once

#include <string_view>

namespace rtl::dos {

extern const std::string_view kPathSeparators;

}  // namespace rtl::dos
