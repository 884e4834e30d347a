#include "rtl/posix/console/typed_ahead.h"

#include <sys/ioctl.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace rtl::console::typed_ahead {
namespace {

int aheadFd = -1;
std::size_t left = 0;  // bytes still to read that the cooked mode took in
bool crBecameLf = false;
bool lfBecameCr = false;

// The keys typed while the terminal was asked: a line's worth and more.
int keptFd = -1;
std::array<unsigned char, 256> kept{};
std::size_t keptFrom = 0;
std::size_t keptTo = 0;

unsigned char AsTyped(unsigned char byte) {
  if (byte == '\n' && crBecameLf) return '\r';
  if (byte == '\r' && lfBecameCr) return '\n';
  return byte;
}

}  // namespace

void NoteAtRawMode(int fd, const struct termios& found) {
  // Counted after the switch: in canonical mode the count would stop at the
  // last complete line.
  int waiting = 0;
  if (::ioctl(fd, FIONREAD, &waiting) != 0 || waiting <= 0) return;
  aheadFd = fd;
  left = static_cast<std::size_t>(waiting);
  crBecameLf = (found.c_iflag & ICRNL) != 0 && (found.c_iflag & IGNCR) == 0;
  lfBecameCr = (found.c_iflag & INLCR) != 0;
}

void UndoTranslation(int fd, unsigned char* bytes, std::size_t count) {
  if (fd != aheadFd) return;
  const std::size_t cooked = std::min(count, left);
  for (std::size_t i = 0; i < cooked; ++i) bytes[i] = AsTyped(bytes[i]);
  left -= cooked;
}

void Keep(int fd, const unsigned char* bytes, std::size_t count) {
  keptFd = fd;
  keptFrom = 0;
  keptTo = std::min(count, kept.size());
  std::memcpy(kept.data(), bytes, keptTo);
}

std::size_t KeptCount(int fd) { return fd == keptFd ? keptTo - keptFrom : 0; }

std::size_t TakeKept(int fd, unsigned char* bytes, std::size_t count) {
  const std::size_t n = std::min(count, KeptCount(fd));
  std::memcpy(bytes, kept.data() + keptFrom, n);
  keptFrom += n;
  return n;
}

void Forget(int fd) {
  if (fd == aheadFd) left = 0;
  if (fd == keptFd) keptFrom = keptTo;
}

}  // namespace rtl::console::typed_ahead
