#include "rtl/diagnostic_system.h"

namespace rtl {

// A terminal's driver adds the CR itself.
constinit const std::string_view kErrorLineEnd = "\n";

}  // namespace rtl
