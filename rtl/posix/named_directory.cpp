// A named directory on Linux: realpath(3) and a look at what it names, or
// as root a walk by descriptors that follows no link another user owns.
#include "rtl/named_directory.h"

#include <fcntl.h>

#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "rtl/posix/doserror.h"
#include "rtl/posix/owned_fd.h"
#include "rtl/posix/root_walk.h"
#include "rtl/posix/sys.h"

namespace rtl {
namespace {

NamedDirectory FromErrno(int err) {
  switch (err) {
    case ENOENT: return DirectoryVerdict(DirectoryLook::Missing);
    case ENOTDIR: return DirectoryVerdict(DirectoryLook::NotADirectory);
    case ENAMETOOLONG: return DirectoryVerdict(DirectoryLook::TooLong);
    // ENOENT never gets here, so the DOS code needs no path to tell 2 from 3.
    default: return DirectoryVerdict(DirectoryLook::Refused, dos::DosErrorFromErrno(err, dos::Doing::Search));
  }
}

// The full name of the directory `asked` names, into full; a verdict
// that is no Found when there is none.
NamedDirectory FullName(const char* asked, char (&full)[PATH_MAX]) {
  if (!dos::RunsAsRoot()) {
    if (sys::RealPath(asked, full) == nullptr) return FromErrno(errno);
    struct stat st {};
    if (sys::Stat(full, &st) != 0) return FromErrno(errno);
    if (!S_ISDIR(st.st_mode)) return DirectoryVerdict(DirectoryLook::NotADirectory);
    return DirectoryVerdict(DirectoryLook::Found);
  }
  dos::WalkEnd end;
  dos::UnsafeLink unsafe;
  if (!dos::Walk(asked, end, unsafe)) {
    if (!unsafe.met) return FromErrno(errno);
    NamedDirectory refused = DirectoryVerdict(DirectoryLook::UnsafeLink);
    refused.refusal = dos::LinkNotFollowed(unsafe.name, unsafe.owner);
    return refused;
  }
  const dos::PathFd opened(sys::OpenPathAt(end.parent.get(), end.last, O_DIRECTORY | O_NOFOLLOW));
  if (!opened.IsOpen()) return FromErrno(errno);
  const bool itself = std::strcmp(end.last, ".") == 0;
  const int length = std::snprintf(full, sizeof full, "%s%s", end.resolved, itself ? "" : end.last);
  if (length < 0 || length >= static_cast<int>(sizeof full)) return FromErrno(ENAMETOOLONG);
  // "/a/b/" for the directory itself: without its separator, as realpath gives it.
  if (itself && length > 1) full[length - 1] = '\0';
  return DirectoryVerdict(DirectoryLook::Found);
}

}  // namespace

NamedDirectory ResolveDirectory(const char* name, const String& from) {
  if (name[0] == '\0') return DirectoryVerdict(DirectoryLook::Missing);
  char joined[PATH_MAX];
  const char* asked = name;
  if (name[0] != '/' && !from.empty()) {
    const std::size_t nameLength = std::strlen(name);
    if (from.length() + nameLength >= sizeof joined) return DirectoryVerdict(DirectoryLook::TooLong);
    std::memcpy(joined, from.bytes(), from.length());
    std::memcpy(joined + from.length(), name, nameLength + 1);
    asked = joined;
  }
  char full[PATH_MAX];
  if (const NamedDirectory looked = FullName(asked, full); looked.look != DirectoryLook::Found) {
    return looked;
  }
  const std::size_t length = std::strlen(full);
  const bool root = length == 1;  // "/" has its separator already
  if (length + (root ? 0 : 1) > String::kCapacity) return DirectoryVerdict(DirectoryLook::TooLong);
  NamedDirectory result = DirectoryVerdict(DirectoryLook::Found);
  result.path.assign(std::string_view(full, length));
  if (!root) result.path.push_back('/');
  return result;
}

}  // namespace rtl
