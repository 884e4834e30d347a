// Whole files on POSIX, every descriptor opened close-on-exec.
#include "tests/fault/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

namespace faulttool {

// Removing the old name first lets O_EXCL create a fresh file, so a link at the path is not
// written through. A failed unlink is not checked here: if the name remains, the open fails and
// throws.
void WriteFile(const std::string& path, const std::string& bytes, unsigned mode) {
  ::unlink(path.c_str());
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) throw std::runtime_error("cannot create " + path);
  std::size_t done = 0;
  // A write may take fewer bytes than asked: if 4 of 10 are taken, the next starts at offset 4
  // with 6 left.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  ::chmod(path.c_str(), static_cast<mode_t>(mode));  // whatever the umask
  if (done != bytes.size()) throw std::runtime_error("cannot write " + path);
}

// An empty file gives an empty string, while nullopt means the open or a read failed; bytes read
// before a failure are dropped.
std::optional<std::string> ReadFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

}  // namespace faulttool
