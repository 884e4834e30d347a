#include "rtl/progpath.h"

#include "rtl/sys.h"

namespace rtl {
namespace {

bool overridden = false;
String overridePath;

struct SystemPath {
  String path;
  bool tooLong = false;
};

SystemPath ReadSystemPath() {
  // One byte more than a String holds, to tell a path of 255 from a longer one.
  char buf[String::kCapacity + 1];
  const ssize_t n = sys::ReadLink("/proc/self/exe", buf, sizeof buf);
  if (n <= 0) return {};
  if (static_cast<std::size_t>(n) > String::kCapacity) return {String(), true};
  return {String(std::string_view(buf, static_cast<std::size_t>(n))), false};
}

}  // namespace

String ProgramPath() {
  if (overridden) return overridePath;
  return ReadSystemPath().path;
}

bool ProgramPathTooLong() { return !overridden && ReadSystemPath().tooLong; }

void OverrideProgramPath(const String& path) {
  overridden = true;
  overridePath = path;
}

void ClearProgramPathOverride() {
  overridden = false;
  overridePath.clear();
}

}  // namespace rtl
