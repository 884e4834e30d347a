// A descriptor that closes itself, for the short looks at a file or a
// directory whose close has nothing to report. A descriptor whose close
// result counts (a file just written) is closed by hand and checked.
#pragma once

#include "rtl/posix/sys.h"

namespace rtl::sys {

class OwnedFd {
 public:
  explicit OwnedFd(int fd) : fd_(fd) {}
  ~OwnedFd() {
    if (fd_ >= 0) Close(fd_);
  }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;

  int get() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  // Takes fd instead, closing the one held before.
  void Reset(int fd) {
    if (fd_ >= 0) Close(fd_);
    fd_ = fd;
  }
  // Hands the descriptor on: this owner no longer closes it.
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

}  // namespace rtl::sys
