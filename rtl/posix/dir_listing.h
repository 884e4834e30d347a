// An open directory listing that closes itself: every way out of a search,
// early returns and run-time errors included, gives the DIR* back.
#pragma once

#include <dirent.h>

#include "rtl/posix/sys.h"

namespace rtl::sys {

class DirListing {
 public:
  explicit DirListing(const char* path) : dir_(OpenDir(path)) {}
  ~DirListing() {
    if (dir_ != nullptr) CloseDir(dir_);
  }
  DirListing(const DirListing&) = delete;
  DirListing& operator=(const DirListing&) = delete;

  // False when the directory could not be opened; errno tells why.
  bool IsOpen() const { return dir_ != nullptr; }
  // The next entry, nullptr at the end or on a failure (errno set then).
  const dirent* Next() { return ReadDir(dir_); }

 private:
  DIR* dir_;
};

}  // namespace rtl::sys
