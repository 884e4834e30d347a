#include "rtl/posix/console/typed_ahead.h"

#include <sys/ioctl.h>

#include <algorithm>

namespace rtl::console::typed_ahead {
namespace {

int aheadFd = -1;
std::size_t left = 0;  // bytes still to read that the cooked mode took in
bool crBecameLf = false;
bool lfBecameCr = false;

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

void Forget(int fd) {
  if (fd == aheadFd) left = 0;
}

}  // namespace rtl::console::typed_ahead
