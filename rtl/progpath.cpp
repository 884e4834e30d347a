#include "rtl/progpath.h"

#include "rtl/sys.h"

namespace rtl {
namespace {

bool overridden = false;
String overridePath;

}  // namespace

String ProgramPath() {
  if (overridden) return overridePath;
  // One byte more than a String holds, to tell a path of 255 from a longer one.
  char buf[String::kCapacity + 1];
  const ssize_t n = sys::ReadLink("/proc/self/exe", buf, sizeof buf);
  if (n <= 0 || static_cast<std::size_t>(n) > String::kCapacity) return String();
  return String(std::string_view(buf, static_cast<std::size_t>(n)));
}

void OverrideProgramPath(const String& path) {
  overridden = true;
  overridePath = path;
}

void ClearProgramPathOverride() {
  overridden = false;
  overridePath.clear();
}

}  // namespace rtl
