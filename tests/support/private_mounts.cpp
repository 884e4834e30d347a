/*
 * Gives the calling process its own mount namespace and then stops every mount under / from
 * passing changes on. Where / is no mount point the second step fails with EINVAL, and the process
 * moves into a bind of the root instead, provided mountinfo lists no shared mount. All of it
 * changes the calling process itself, so a command run by exec afterwards inherits it.
 */
#include "tests/support/private_mounts.h"

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace testsupport {
namespace {

// Reads errno, so it must be called before anything else can change it.
std::string Failed(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

bool MakeEveryMountPrivate() { return ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0; }

// A mount in sight that passes its mounts on to its peers: the one the
// chroot stands on most likely does too.
bool AMountInSightIsShared() {
  std::ifstream mounts("/proc/self/mountinfo");
  for (std::string line; std::getline(mounts, line);) {
    // A mount in a peer group has a field such as "shared:1" on its line. An unreadable file
    // yields no lines and so counts as no shared mount.
    if (line.find(" shared:") != std::string::npos) return true;
  }
  return false;
}

bool MoveIntoRootBoundOntoItself(std::string& why) {
  std::error_code ignored;
  // Taken before the chdir and chroot below, which leave the process at the new root; the same
  // path is entered again at the end.
  const std::filesystem::path here = std::filesystem::current_path(ignored);
  if (::mount("/", "/", nullptr, MS_BIND | MS_REC, nullptr) != 0) {
    why = Failed("the root could not be bound onto itself");
    return false;
  }
  // "/.." of a root with a mount on it is that mount's root.
  if (::chdir("/..") != 0 || ::chroot(".") != 0 || !MakeEveryMountPrivate()) {
    why = Failed("the root bound onto itself could not be entered");
    return false;
  }
  std::filesystem::current_path(here, ignored);
  return true;
}

}  // namespace

bool EnterPrivateMounts(std::string& why) {
  if (::unshare(CLONE_NEWNS) != 0) {
    why = Failed(::geteuid() == 0 ? "no mount namespace of its own" : "needs root for a mount namespace");
    return false;
  }
  if (MakeEveryMountPrivate()) return true;
  // EINVAL is the answer for a / that is no mount point; any other error is final.
  if (errno != EINVAL) {
    why = Failed("the mounts could not be made private");
    return false;
  }
  if (AMountInSightIsShared()) {
    why = "/ is no mount point here (a chroot?) and the mounts in sight pass theirs on outside, "
          "so a bind of the root onto itself would show outside too: bind the chroot's directory "
          "onto itself before entering it (mount --rbind DIR DIR), or run the tests outside it";
    return false;
  }
  return MoveIntoRootBoundOntoItself(why);
}

}  // namespace testsupport
