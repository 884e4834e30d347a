#include "tests/fault/as_nobody.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace faulttool {

std::optional<uid_t> NobodyUid() {
  // getpwnam's record is one for the whole process, and the cases of a
  // walk lay their directories from several threads at once: a record read
  // while another thread fills it can name another user.
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (::getpwnam_r("nobody", &entry, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr) {
    return std::nullopt;
  }
  return entry.pw_uid;
}

bool RunsAsNobodyPossible() {
  return ::geteuid() == 0 && ::access("/usr/bin/setpriv", X_OK) == 0 && NobodyUid().has_value();
}

bool HandToNobody(const SampleAddon& addon, mode_t datMode) {
  const std::optional<uid_t> nobody = NobodyUid();
  return nobody && ::chown(addon.path().c_str(), *nobody, 0) == 0 &&
         ::chmod(addon.path().c_str(), 0755) == 0 &&
         ::chmod(addon.File("KORVELLA.DAT").c_str(), datMode) == 0;
}

}  // namespace faulttool
