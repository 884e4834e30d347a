// The half of the whole-file helpers that both systems share.
#include "tests/fault/file_bytes.h"

#include <stdexcept>

namespace faulttool {

void CopyFile(const std::string& from, const std::string& to, unsigned mode) {
  const std::optional<std::string> bytes = ReadFile(from);
  if (!bytes) throw std::runtime_error("cannot read " + from);
  WriteFile(to, *bytes, mode);
}

}  // namespace faulttool
