// A scratch entry's name as the program on Windows holds it: the
// directory's wide name in code page 437, a backslash, the entry's bytes.
#include <cstdlib>

#include "rtl/win32/widename.h"
#include "tests/support/scratch_dir.h"

namespace testsupport {

rtl::String ScratchDir::Name(std::string_view name) const {
  rtl::String full;
  if (!rtl::win32::NarrowName(dir_.wstring(), full)) std::abort();
  full.push_back('\\');
  full.append(name);
  return full;
}

}  // namespace testsupport
