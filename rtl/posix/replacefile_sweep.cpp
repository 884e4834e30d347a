// Telling the temporary file of a live run from one a killed run left.
//
// Holding the lock of the file being replaced does not prove that no live
// run writes a temporary file beside it: a run slowed down for longer than
// the stale-lock timeout (a slow disk or share, a stop with Ctrl-Z) loses
// its lock to the next run while its file is still being written. So a run
// holds an exclusive flock on its own temporary file from its creation
// until it has taken the name, and the sweep removes only a file on which
// it can take a shared one. Where no lock can be tried (a file system
// without flock, a file the run may not open) the file is left: a leftover
// costs nothing, a live run's file taken away costs its run.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string_view>
#include <vector>

#include "rtl/posix/dir_listing.h"
#include "rtl/posix/owned_fd.h"
#include "rtl/posix/replacefile_steps.h"
#include "rtl/posix/sys.h"
#include "rtl/replacefile_system.h"

namespace rtl::dos {
namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the temporary file `path` if no live run holds it.
void RemoveIfGone(const char* path) {
  const sys::OwnedFd file(
      sys::Open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file.IsOpen()) return;
  struct stat st {};
  if (sys::Fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  // Removed while the lock is held, so that a run which has just created
  // the file and not yet marked it finds it gone and takes another name.
  if (sys::Flock(file.get(), LOCK_SH | LOCK_NB) == 0) sys::Unlink(path);
}

// The directory as the sweep lists it and names its entries.
std::string_view Listed(std::string_view dir) { return dir.empty() ? std::string_view("./") : dir; }

// Removes the entry `own` of the directory `listed` if it is a temporary
// file no live run holds.
void RemoveIfStale(std::string_view listed, std::string_view own) {
  if (!IsTemporaryFileName(own)) return;
  char path[512];
  const int length =
      std::snprintf(path, sizeof path, "%.*s%.*s", static_cast<int>(listed.size()), listed.data(),
                    static_cast<int>(own.size()), own.data());
  if (length < 0 || length >= static_cast<int>(sizeof path)) return;
  // Only files: a link or a directory of that name is none of ours.
  struct stat st {};
  if (sys::Lstat(path, &st) == 0 && S_ISREG(st.st_mode)) RemoveIfGone(path);
}

}  // namespace

DosCode MarkAsLive(Handle h, const char* path) {
  if (sys::Flock(h, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) return kOk;  // no locks here: the sweeps leave it as well
    // A sweep holds it and is removing it.
    sys::Unlink(path);
    return kFileExists;
  }
  // A sweep that took its lock before ours may have removed it meanwhile.
  struct stat own {};
  struct stat named {};
  if (sys::Fstat(h, &own) != 0) return kOk;
  if (sys::Lstat(path, &named) == 0) return SameFile(own, named) ? kOk : kFileExists;
  if (errno != ENOENT) return kOk;  // cannot tell: it is most likely still ours
  sys::Unlink(path);  // should it stand after all, it goes with the name
  return kFileExists;
}

LiveMarkKept::LiveMarkKept(Handle h) : copy_(sys::Dup(h)) {}

LiveMarkKept::~LiveMarkKept() {
  if (copy_ >= 0) sys::CloseDup(copy_);
}

void RemoveStaleTemporaryFiles(std::string_view dir) {
  const std::string_view listed = Listed(dir);
  char path[512];
  std::snprintf(path, sizeof path, "%.*s", static_cast<int>(listed.size()), listed.data());
  sys::DirListing listing(path);
  if (!listing.IsOpen()) return;
  while (const dirent* e = listing.Next()) RemoveIfStale(listed, e->d_name);
}

}  // namespace rtl::dos
