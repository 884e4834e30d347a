#include "rtl/posix/dosname.h"

#include <dirent.h>

#include <cerrno>
#include <cstring>

#include "rtl/dospath.h"
#include "rtl/dospattern.h"
#include "rtl/posix/dir_listing.h"
#include "rtl/posix/doserror.h"
#include "rtl/posix/sys.h"

namespace rtl::dos {
namespace {

bool HasLetters(std::string_view text) {
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  }
  return false;
}

}  // namespace

DosCode LookUp(const String& name, Entry& entry) {
  entry = Entry{};
  entry.name = name;
  const CName exact(name);
  if (sys::Lstat(exact.text, &entry.st) == 0) {
    entry.found = true;
    return kOk;
  }
  if (errno != ENOENT) return DosErrorFromErrno(errno, Doing::Search, exact.text);

  const std::size_t start = LastComponentStart(name.view());
  const std::string_view last = name.view().substr(start);
  if (last.empty() || !HasLetters(last)) return kOk;  // no other case to find

  const CName dir(DirectoryToOpen(name.view()));
  sys::DirListing listing(dir.text);
  if (!listing.IsOpen()) {
    // A missing directory is the caller's ENOENT (2 or 3); an unreadable one
    // leaves only the exact name.
    if (errno == ENOENT || errno == ENOTDIR || errno == EACCES) return kOk;
    return DosErrorFromErrno(errno, Doing::Search, dir.text);
  }
  entry.directoryOpened = true;
  // The smallest match in byte order, so the answer does not depend on the
  // order in which the file system lists its entries.
  char best[256] = {};
  bool any = false;
  for (;;) {
    errno = 0;
    const dirent* e = listing.Next();
    if (e == nullptr) {
      if (errno != 0) return DosErrorFromErrno(errno, Doing::Search, dir.text);
      break;
    }
    if (!EqualIgnoringCase(e->d_name, last)) continue;
    if (!any || std::strcmp(e->d_name, best) < 0) {
      std::memcpy(best, e->d_name, std::strlen(e->d_name) + 1);  // d_name has at most 255
      any = true;
    }
  }
  if (!any) return kOk;

  String resolved(name.view().substr(0, start));
  resolved.append(best);  // same length as the last component: it fits
  const CName found(resolved);
  if (sys::Lstat(found.text, &entry.st) != 0) {
    if (errno == ENOENT) return kOk;  // gone meanwhile
    return DosErrorFromErrno(errno, Doing::Search, found.text);
  }
  entry.name = resolved;
  entry.found = true;
  return kOk;
}

}  // namespace rtl::dos
