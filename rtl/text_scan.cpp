#include "rtl/text_scan.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace rtl {
namespace {

// memchr runs for a stretch at a time, so that a CR far ahead is never looked
// for past an LF close by: the three searches together stay linear.
constexpr std::size_t kStretch = 512;

constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighBits = 0x8080808080808080u;

// Marks (in the high bit of each byte) every byte of `word` above 0x20 or
// equal to Ctrl-Z, and maybe bytes after a marked one: exact up to the first
// mark, which is all the scan needs.
std::uint64_t MarksNumberStart(std::uint64_t word) {
  const std::uint64_t above = ((word + kOnes * (0x7F - 0x20)) | word) & kHighBits;
  const std::uint64_t z = word ^ (kOnes * kCtrlZ);
  const std::uint64_t ctrlZ = (z - kOnes) & ~z & kHighBits;
  return above | ctrlZ;
}

bool IsNumberStart(unsigned char c) { return c > 0x20 || c == kCtrlZ; }

// The high bit of exactly each byte of `word` that is zero.
std::uint64_t ZeroBytes(std::uint64_t word) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
  return ~(((word & kLow7) + kLow7) | word | kLow7);
}

std::size_t SlowLineEnds(const unsigned char* p, std::size_t n, unsigned char before) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] == kCR || (p[i] == kLF && before != kCR)) ++count;
    before = p[i];
  }
  return count;
}

}  // namespace

std::size_t FindLineStop(const unsigned char* p, std::size_t n) {
  for (std::size_t at = 0; at < n; at += kStretch) {
    const std::size_t span = n - at < kStretch ? n - at : kStretch;
    std::size_t first = span;
    for (const unsigned char stop : {kCR, kLF, kCtrlZ}) {
      if (const void* hit = std::memchr(p + at, stop, first)) {
        first = static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - (p + at));
      }
    }
    if (first < span) return at + first;
  }
  return n;
}

std::size_t CountLineEnds(const unsigned char* p, std::size_t n, unsigned char before) {
  if constexpr (std::endian::native != std::endian::little) return SlowLineEnds(p, n, before);
  std::size_t count = 0;
  std::size_t at = 0;
  // Byte i of a word is bits 8i to 8i+7: a CR's mark moved up one byte
  // stands over the byte after it.
  std::uint64_t crBefore = before == kCR ? 0x80 : 0;
  for (; at + sizeof(std::uint64_t) <= n; at += sizeof(std::uint64_t)) {
    std::uint64_t word = 0;
    std::memcpy(&word, p + at, sizeof word);
    const std::uint64_t cr = ZeroBytes(word ^ (kOnes * kCR));
    const std::uint64_t lf = ZeroBytes(word ^ (kOnes * kLF));
    const std::uint64_t afterCr = (cr << 8) | crBefore;
    // One mark per line end, in bit 7 of its byte: their number is the sum
    // of the bytes once each mark is moved down to bit 0.
    const std::uint64_t ends = cr | (lf & ~afterCr);
    count += static_cast<std::size_t>(((ends >> 7) * kOnes) >> 56);
    crBefore = cr >> 56;
  }
  return count + SlowLineEnds(p + at, n - at, at > 0 ? p[at - 1] : before);
}

std::size_t FindNumberStart(const unsigned char* p, std::size_t n) {
  std::size_t at = 0;
  for (; at + sizeof(std::uint64_t) <= n; at += sizeof(std::uint64_t)) {
    std::uint64_t word = 0;
    std::memcpy(&word, p + at, sizeof word);
    if (MarksNumberStart(word) != 0) break;
  }
  while (at < n && !IsNumberStart(p[at])) ++at;
  return at;
}

}  // namespace rtl
