// The program's own path on Linux: the link /proc/self/exe.
#include "rtl/progpath_system.h"
#include "rtl/posix/sys.h"

namespace rtl {

SystemPath ReadSystemPath() {
  // One byte more than a String holds, to tell a path of 255 from a longer one.
  char buf[String::kCapacity + 1];
  const ssize_t n = sys::ReadLink("/proc/self/exe", buf, sizeof buf);
  if (n <= 0) return {};
  if (static_cast<std::size_t>(n) > String::kCapacity) return {String(), true};
  return {String(std::string_view(buf, static_cast<std::size_t>(n))), false};
}

}  // namespace rtl
