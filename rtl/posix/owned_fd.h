// A descriptor that closes itself, for the short looks at a file or a
// directory whose close has nothing to report. A descriptor whose close
// result counts (a file just written) is closed by hand and checked.
#pragma once

#include "rtl/posix/sys.h"

namespace rtl::sys {

// CloseIt is the close it is given back by: Close for a descriptor the
// file services opened, ClosePath for an O_PATH one, which the fault seam
// does not count.
template <int (*CloseIt)(int)>
class BasicOwnedFd {
 public:
  explicit BasicOwnedFd(int fd = -1) : fd_(fd) {}
  ~BasicOwnedFd() { Reset(-1); }
  BasicOwnedFd(const BasicOwnedFd&) = delete;
  BasicOwnedFd& operator=(const BasicOwnedFd&) = delete;

  int get() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  // Takes fd instead, closing the one held before.
  void Reset(int fd) {
    if (fd_ >= 0) CloseIt(fd_);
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

using OwnedFd = BasicOwnedFd<Close>;
// A descriptor opened with O_PATH to look at an entry (OpenPathAt): it reads
// and writes nothing, so its close has nothing to report.
using PathFd = BasicOwnedFd<ClosePath>;
// A directory opened to flush it: what its close could report, its flush
// has said.
using DirectoryFd = BasicOwnedFd<CloseDirectory>;

}  // namespace rtl::sys
