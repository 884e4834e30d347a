#include "rtl/std_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace rtl {
namespace {

bool IsClosed(int fd) { return ::fcntl(fd, F_GETFD) < 0 && errno == EBADF; }

// An input that is at its end: /dev/null, or where there is none an empty
// pipe whose writing end is closed.
int EndedInput() {
  const int fd = ::open("/dev/null", O_RDONLY | O_NOCTTY);
  if (fd >= 0) return fd;
  int ends[2];
  if (::pipe(ends) != 0) return -1;
  ::close(ends[1]);
  return ends[0];
}

// Puts `opened` at `target` (the lowest free number is the one asked for
// when the smaller ones are taken, but a failed dup leaves it closed).
void Place(int opened, int target) {
  if (opened < 0 || opened == target) return;
  ::dup2(opened, target);
  ::close(opened);
}

}  // namespace

void OpenClosedStandardDescriptors() {
  if (IsClosed(STDIN_FILENO)) Place(EndedInput(), STDIN_FILENO);
  if (IsClosed(STDOUT_FILENO)) Place(::open("/dev/null", O_RDONLY | O_NOCTTY), STDOUT_FILENO);
  if (IsClosed(STDERR_FILENO)) Place(::open("/dev/null", O_WRONLY | O_NOCTTY), STDERR_FILENO);
}

}  // namespace rtl
