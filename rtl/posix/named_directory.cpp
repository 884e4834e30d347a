// A named directory on Linux: realpath(3), then a look at what it names.
#include "rtl/named_directory.h"

#include <climits>
#include <cerrno>
#include <cstring>

#include "rtl/posix/doserror.h"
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

}  // namespace

// A relative name is joined to from with nothing put between, so from must end in '/'; an empty
// from leaves the name to the current directory.
NamedDirectory ResolveDirectory(const char* name, const String& from) {
  if (name[0] == '\0') return DirectoryVerdict(DirectoryLook::Missing);
  char joined[PATH_MAX];
  const char* asked = name;
  if (name[0] != '/' && !from.empty()) {
    const std::size_t nameLength = std::strlen(name);
    // An equal length is refused too, as the terminating zero needs the last byte.
    if (from.length() + nameLength >= sizeof joined) return DirectoryVerdict(DirectoryLook::TooLong);
    std::memcpy(joined, from.bytes(), from.length());
    std::memcpy(joined + from.length(), name, nameLength + 1);
    asked = joined;
  }
  char full[PATH_MAX];
  if (sys::RealPath(asked, full) == nullptr) return FromErrno(errno);
  struct stat st {};
  // realpath also accepts a plain file, so the kind is checked separately.
  if (sys::Stat(full, &st) != 0) return FromErrno(errno);
  if (!S_ISDIR(st.st_mode)) return DirectoryVerdict(DirectoryLook::NotADirectory);
  const std::size_t length = std::strlen(full);
  const bool root = length == 1;  // "/" has its separator already
  // The slash added below counts: with a capacity of 255, a path of 254 still fits and one of 255
  // is too long.
  if (length + (root ? 0 : 1) > String::kCapacity) return DirectoryVerdict(DirectoryLook::TooLong);
  NamedDirectory result = DirectoryVerdict(DirectoryLook::Found);
  result.path.assign(std::string_view(full, length));
  if (!root) result.path.push_back('/');
  return result;
}

}  // namespace rtl
