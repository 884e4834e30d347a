// A mount namespace of this process's own, every mount in it private: what
// is mounted there is seen nowhere else and goes with the process.
//
// Where / is no mount point (a chroot), its mounts cannot be made private
// as they are: the root is then bound onto itself in the new namespace and
// the process moves into that bind, whose root is a mount point; the paths
// stay what they were. That bind would also appear outside if the mount the
// chroot stands on passed its mounts on, which cannot be seen from inside;
// so it is made only where no mount in sight passes its mounts on.
#pragma once

#include <string>

namespace testsupport {

// False, with the reason and what to do in why, when none can be had.
bool EnterPrivateMounts(std::string& why);

}  // namespace testsupport
