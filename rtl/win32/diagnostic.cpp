#include "rtl/diagnostic_system.h"

namespace rtl {

// The console and a redirected file alike take CR LF.
constinit const std::string_view kErrorLineEnd = "\r\n";

}  // namespace rtl
