#include "rtl/dospath_system.h"

namespace rtl::dos {

// Only '/' separates; a '\' is a letter of the name.
constinit const std::string_view kPathSeparators = "/";

}  // namespace rtl::dos
