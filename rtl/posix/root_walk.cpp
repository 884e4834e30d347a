#include "rtl/posix/root_walk.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstring>

#include "rtl/decimal.h"
#include "rtl/doserror.h"
#include "rtl/posix/held_directory.h"
#include "rtl/posix/owned_fd.h"
#include "rtl/posix/sys.h"
#include "rtl/runerror.h"

namespace rtl::dos {
namespace {

// Links followed on one walk before it counts as a loop, as the system's.
constexpr int kMostLinks = 40;

// The name /etc/passwd gives the user, else "uid N".
String OwnerName(uid_t owner) {
  const DecimalText number = Decimal(static_cast<std::int32_t>(owner));
  String name("uid ");
  name.append(number.view());
  const sys::OwnedFd passwd(sys::Open("/etc/passwd", O_RDONLY | O_CLOEXEC));
  if (!passwd.IsOpen()) return name;
  static char text[64 * 1024];
  std::size_t size = 0;
  for (ssize_t n = 0; size < sizeof text - 1; size += static_cast<std::size_t>(n)) {
    n = sys::Read(passwd.get(), text + size, sizeof text - 1 - size);
    if (n <= 0) break;
  }
  // Lines of "name:password:uid:...".
  const std::string_view all(text, size);
  for (std::size_t at = 0; at < all.size();) {
    const std::size_t end = std::min(all.find('\n', at), all.size());
    const std::string_view line = all.substr(at, end - at);
    at = end + 1;
    const std::size_t first = line.find(':');
    const std::size_t second = line.find(':', first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos) continue;
    const std::string_view uid = line.substr(second + 1, line.find(':', second + 1) - second - 1);
    if (uid == number.view()) return String(line.substr(0, first));
  }
  return name;
}

bool Append(char* out, std::size_t room, std::string_view a, std::string_view b = {}) {
  const std::size_t length = std::strlen(out);
  if (length + a.size() + b.size() >= room) {
    errno = ENAMETOOLONG;
    return false;
  }
  a.copy(out + length, a.size());
  b.copy(out + length + a.size(), b.size());
  out[length + a.size() + b.size()] = '\0';
  return true;
}

// The resolved name one level up: "/a/b/" becomes "/a/"; "/" stays.
void DropLastComponent(char* resolved) {
  std::size_t length = std::strlen(resolved);
  if (length <= 1) return;
  length -= 1;  // its own '/'
  while (length > 0 && resolved[length - 1] != '/') --length;
  resolved[length] = '\0';
}

// The first component of `rest` into `name`, and `rest` past it and its
// separators; false when none is left.
bool NextComponent(std::string_view& rest, char (&name)[NAME_MAX + 1]) {
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  if (rest.empty()) return false;
  const std::size_t end = std::min(rest.find('/'), rest.size());
  if (end > NAME_MAX) {
    errno = ENAMETOOLONG;
    name[0] = '\0';
    rest = {};
    return true;
  }
  std::memcpy(name, rest.data(), end);
  name[end] = '\0';
  rest.remove_prefix(end);
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  return true;
}

// The directory a walk starts from, and its name.
bool StartAt(const char* path, PathFd& dir, char* resolved) {
  const bool absolute = path[0] == '/';
  dir.Reset(sys::OpenPathAt(AT_FDCWD, absolute ? "/" : ".", O_DIRECTORY));
  if (!dir.IsOpen()) return false;
  resolved[0] = '\0';
  if (absolute) return Append(resolved, PATH_MAX, "/");
  if (sys::GetCwd(resolved, PATH_MAX) == nullptr) return false;
  return std::strcmp(resolved, "/") == 0 || Append(resolved, PATH_MAX, "/");
}

}  // namespace

bool RunsAsRoot() { return ::geteuid() == 0; }

bool MayFollow(const struct stat& st) { return !RunsAsRoot() || st.st_uid == 0; }

ErrorCause LinkNotFollowed(std::string_view link, uid_t owner) {
  ErrorCause cause = CauseInFile(String(link));
  cause.value = OwnerName(owner);
  cause.reason = "owns this symbolic link, and a run as root follows no link another user owns";
  return cause;
}

void RefuseLink(std::string_view link, uid_t owner) {
  RaiseRunError(kAccessDenied, LinkNotFollowed(link, owner));
}

bool Walk(const char* path, WalkEnd& end, UnsafeLink& unsafe) {
  unsafe = UnsafeLink{};
  PathFd dir;
  if (!StartAt(path, dir, end.resolved)) return false;
  // What is left to walk: the path, then each link's target put before the rest.
  char left[PATH_MAX];
  if (std::snprintf(left, sizeof left, "%s", path) >= static_cast<int>(sizeof left)) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::string_view rest(left);
  int links = 0;
  char name[NAME_MAX + 1];
  for (;;) {
    if (!NextComponent(rest, name)) {
      // The path named a directory whole ("/", "a/."): it is its own last.
      std::snprintf(end.last, sizeof end.last, ".");
      end.parent.Reset(dir.Release());
      return true;
    }
    if (name[0] == '\0') return false;  // ENAMETOOLONG
    if (std::strcmp(name, ".") == 0) continue;
    if (std::strcmp(name, "..") == 0) {
      dir.Reset(sys::OpenPathAt(dir.get(), "..", O_DIRECTORY));
      if (!dir.IsOpen()) return false;
      DropLastComponent(end.resolved);
      continue;
    }
    const bool last = rest.empty();
    PathFd entry(sys::OpenPathAt(dir.get(), name, O_NOFOLLOW));
    if (!entry.IsOpen()) {
      if (last && errno == ENOENT) break;  // nothing stands there: the caller says what that means
      return false;
    }
    struct stat st {};
    if (sys::Fstat(entry.get(), &st) != 0) return false;
    if (S_ISLNK(st.st_mode)) {
      if (!MayFollow(st)) {
        unsafe.met = true;
        unsafe.owner = st.st_uid;
        unsafe.name[0] = '\0';
        Append(unsafe.name, sizeof unsafe.name, end.resolved, name);  // empty when too long
        errno = EACCES;
        return false;
      }
      if (++links > kMostLinks) {
        errno = ELOOP;
        return false;
      }
      char target[PATH_MAX];
      const ssize_t n = sys::ReadLinkAt(entry.get(), "", target, sizeof target);
      if (n < 0) return false;
      if (static_cast<std::size_t>(n) >= sizeof target) {
        errno = ENAMETOOLONG;
        return false;
      }
      target[n] = '\0';
      char joined[PATH_MAX] = {};
      if (!Append(joined, sizeof joined, target, rest.empty() ? "" : "/") ||
          !Append(joined, sizeof joined, rest)) {
        return false;
      }
      std::memcpy(left, joined, sizeof left);
      rest = std::string_view(left);
      if (target[0] == '/') {
        dir.Reset(sys::OpenPathAt(AT_FDCWD, "/", O_DIRECTORY));
        if (!dir.IsOpen()) return false;
        std::snprintf(end.resolved, sizeof end.resolved, "/");
      }
      continue;
    }
    if (last) break;
    if (!S_ISDIR(st.st_mode)) {
      errno = ENOTDIR;
      return false;
    }
    dir.Reset(entry.Release());
    if (!Append(end.resolved, sizeof end.resolved, name, "/")) return false;
  }
  std::snprintf(end.last, sizeof end.last, "%s", name);
  end.parent.Reset(dir.Release());
  return true;
}

int OpenThroughRootsLinks(const char* path, int flags, mode_t mode) {
  WalkEnd end;
  UnsafeLink unsafe;
  // A name in the held directory is walked from it, not from its own name.
  if (!Walk(sys::OnDisk(path), end, unsafe)) {
    if (unsafe.met) RefuseLink(unsafe.name, unsafe.owner);
    return -1;
  }
  // Nothing of another user's stood on the way; what stands at the last
  // component now is opened only if it is still no link.
  return sys::OpenAt(end.parent.get(), end.last, flags | O_NOFOLLOW, mode);
}

}  // namespace rtl::dos
