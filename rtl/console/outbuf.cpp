#include "rtl/console/outbuf.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "rtl/console/cell_words.h"
#include "rtl/console/charset.h"
#include "rtl/console/console_device.h"
#include "rtl/static_storage.h"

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
  const dos::DosCode code = device::WriteAll(outFd, buffer.data(), used);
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
  if (bytes.size() > kCapacity - used) {
    for (char c : bytes) OutAppendByte(c);
    return;
  }
  // Mostly a glyph or a short sequence: a call of memcpy would cost more.
  for (std::size_t i = 0; i < bytes.size(); ++i) buffer[used + i] = bytes[i];
  used += bytes.size();
}

// Printable ASCII is itself in every set: most of a screen needs no table.
bool IsItself(unsigned char byte) { return byte >= 0x20 && byte < 0x7F; }

void OutAppendGlyph(unsigned char byte) {
  if (IsItself(byte)) return OutAppendByte(static_cast<char>(byte));
  OutAppend(ShownGlyph(byte));
}

void OutAppendGlyphs(const Cell* cells, std::size_t count) {
  std::size_t i = 0;
  while (i < count) {
    if (used == kCapacity) SendNow();
    // As many plain characters as fit, one byte each, then one glyph from
    // the table.
    const std::size_t most = i + std::min(count - i, kCapacity - used);
    if constexpr (cell_words::kCellWords) {
      for (; i + 4 <= most; i += 4) {
        const std::uint32_t four = cell_words::GlyphsOf(cell_words::LoadCells(cells + i));
        if (cell_words::AnyBelow(four, 0x20) || cell_words::AnyAboveTilde(four)) break;
        std::memcpy(buffer.data() + used, &four, sizeof four);
        used += sizeof four;
      }
    }
    for (; i < most && IsItself(cells[i].ch); ++i) buffer[used++] = static_cast<char>(cells[i].ch);
    if (i < most) OutAppendGlyph(cells[i++].ch);
  }
}

dos::DosCode OutSend() {
  SendNow();
  const dos::DosCode code = failure;
  failure = dos::kOk;
  return code;
}

std::string_view OutPending() { return {buffer.data(), used}; }

void OutDiscard() { used = 0; }

}  // namespace rtl::console
