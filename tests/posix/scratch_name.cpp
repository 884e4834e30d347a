// A scratch entry's name as the program on POSIX holds it: the bytes of
// the path themselves.
#include "tests/support/scratch_dir.h"

namespace testsupport {

rtl::String ScratchDir::Name(std::string_view name) const {
  return rtl::String(File(std::string(name)));
}

}  // namespace testsupport
