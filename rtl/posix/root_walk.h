// How a run as root follows symbolic links: only those root owns. Whoever
// may write in a directory (its owner, the BBS account) may put a link
// there; followed by root, it would lead root's reads and writes anywhere,
// a root-only file shown on the screen and copied into KORVELLA.DAT. So a
// link another user owns is never followed, on the way to the add-on's
// directory or inside it, and meeting one ends the run, naming it and its
// owner. A run that is not root's follows links as the system does.
#pragma once

#include <limits.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <string_view>

#include "rtl/bstring.h"
#include "rtl/error_cause.h"
#include "rtl/posix/owned_fd.h"

namespace rtl::dos {

// True when the run's effective user is root.
bool RunsAsRoot();

// Whether the run may follow the link whose lstat is st: always for a run
// that is not root's, as root only a link root owns.
bool MayFollow(const struct stat& st);

// What standard error says of a link the run did not follow: the link, and
// its owner's name (or number) as the value.
ErrorCause LinkNotFollowed(std::string_view link, uid_t owner);

// Ends the run with run-time error 5 for that link.
[[noreturn]] void RefuseLink(std::string_view link, uid_t owner);

using sys::PathFd;

// A link of another user met on a walk.
struct UnsafeLink {
  bool met = false;
  char name[PATH_MAX] = {};
  uid_t owner = 0;
};

// Where a walk of a path ended: the directory its last component lies in,
// that component (no link stands at it; it may not exist at all), and the
// full name the walk reached, every link resolved and no "." or "..".
struct WalkEnd {
  PathFd parent;
  char last[NAME_MAX + 1] = {};
  char resolved[PATH_MAX] = {};
};

// Walks path one component at a time, each looked up in the directory
// opened before it (so a name swapped meanwhile cannot send the walk
// elsewhere), a relative path from the current directory; a link on the
// way, the last component's included, is followed only where MayFollow
// allows. False with errno set (ELOOP for too many links, ENAMETOOLONG);
// a link that may not be followed also fills `unsafe`.
bool Walk(const char* path, WalkEnd& end, UnsafeLink& unsafe);

// Opens path as root may: through no link another user owns, the last
// component included; meeting one ends the run (RefuseLink). -1 with errno
// as the system's open.
int OpenThroughRootsLinks(const char* path, int flags, mode_t mode);

}  // namespace rtl::dos
