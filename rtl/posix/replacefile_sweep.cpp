// Removing the temporary files that runs killed outright left beside the
// file they were replacing. The caller holds the lock of that file, so no
// live run is writing one of them.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <string_view>

#include "rtl/posix/dir_listing.h"
#include "rtl/replacefile_system.h"
#include "rtl/posix/sys.h"

namespace rtl::dos {

void RemoveStaleTemporaryFiles(std::string_view dir) {
  char path[512];
  const std::string_view listed = dir.empty() ? std::string_view("./") : dir;
  std::snprintf(path, sizeof path, "%.*s", static_cast<int>(listed.size()), listed.data());
  sys::DirListing listing(path);
  if (!listing.IsOpen()) return;
  while (const dirent* e = listing.Next()) {
    const std::string_view own(e->d_name);
    if (!IsTemporaryFileName(own)) continue;
    const int length = std::snprintf(path, sizeof path, "%.*s%s", static_cast<int>(listed.size()),
                                     listed.data(), e->d_name);
    if (length < 0 || length >= static_cast<int>(sizeof path)) continue;
    // Only files: a link or a directory of that name is none of ours.
    struct stat st {};
    if (sys::Lstat(path, &st) == 0 && S_ISREG(st.st_mode)) sys::Unlink(path);
  }
}

}  // namespace rtl::dos
