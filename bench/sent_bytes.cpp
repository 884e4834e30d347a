/*
 * Sorts a byte stream into text and control bytes in one pass. ClassifySent takes a CSI sequence
 * whole, with CsiLength finding its end and CountCsi filing it by its last byte, and anything else
 * a byte at a time. Each byte lands in one total, so Total() equals the input's size.
 */
#include "bench/sent_bytes.h"

#include <string>

namespace bench {
namespace {

// The length of the CSI sequence at `at` (ESC [ parameters final byte).
std::size_t CsiLength(std::string_view bytes, std::size_t at) {
  std::size_t end = at + 2;
  while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E)) ++end;
  // A sequence cut off by the end of the input takes all that is left, and CountCsi files it under
  // otherBytes.
  return end < bytes.size() ? end - at + 1 : bytes.size() - at;
}

void CountCsi(char final, long length, SentBytes& sent) {
  const std::string moves = "HGCABDf";
  if (final == 'm') {
    ++sent.sgrCount;
    sent.sgrBytes += length;
  } else if (moves.find(final) != std::string::npos) {
    ++sent.moveCount;
    sent.moveBytes += length;
  } else if (final == 'J' || final == 'K') {
    ++sent.eraseCount;
    sent.eraseBytes += length;
  } else {
    sent.otherBytes += length;
  }
}

}  // namespace

SentBytes ClassifySent(std::string_view bytes) {
  SentBytes sent;
  for (std::size_t i = 0; i < bytes.size();) {
    const char c = bytes[i];
    if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      const std::size_t length = CsiLength(bytes, i);
      CountCsi(bytes[i + length - 1], static_cast<long>(length), sent);
      i += length;
      continue;
    }
    if (c == '\r' || c == '\n') {
      ++sent.moveCount;
      ++sent.moveBytes;
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      ++sent.otherBytes;
    } else {
      // Bytes from 0x80 up land here too, so a three-byte UTF-8 glyph adds 3.
      ++sent.text;
    }
    ++i;
  }
  return sent;
}

}  // namespace bench
