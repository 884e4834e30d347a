#include "rtl/console/outbuf.h"

#include <array>

#include "rtl/console/charset.h"
#include "rtl/console/console_device.h"
#include "rtl/static_storage.h"
#include "rtl/stdout_text.h"

namespace rtl::console {
namespace {

// Holds a full repaint of an 80x25 screen, so a normal call is one write.
constexpr std::size_t kCapacity = 16384;

RTL_LARGE_STATIC std::array<char, kCapacity> buffer{};
std::size_t used = 0;
int outFd = device::kStandardOutput;
dos::DosCode failure;

void SendNow() {
  if (used == 0) return;
  // Never a blocked write: a reader that stopped reading must not hold the
  // run, nor its end.
  const dos::DosCode code = WriteOutput(outFd, buffer.data(), used);
  if (failure.ok()) failure = code;
  used = 0;
}

}  // namespace

void OutStart(int fd) {
  outFd = fd;
  used = 0;
  failure = dos::kOk;
}

void OutAppendByte(char byte) {
  if (used == kCapacity) SendNow();
  buffer[used++] = byte;
}

void OutAppend(std::string_view bytes) {
  for (char c : bytes) OutAppendByte(c);
}

void OutAppendGlyph(unsigned char byte) { OutAppend(ShownGlyph(byte)); }

dos::DosCode OutSend() {
  SendNow();
  const dos::DosCode code = failure;
  failure = dos::kOk;
  return code;
}

std::string_view OutPending() { return {buffer.data(), used}; }

void OutDiscard() { used = 0; }

}  // namespace rtl::console
