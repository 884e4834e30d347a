#include "rtl/text_scan.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <vector>

namespace {

std::size_t SlowLineStop(const std::vector<unsigned char>& b) {
  std::size_t i = 0;
  while (i < b.size() && b[i] != '\r' && b[i] != '\n' && b[i] != 0x1A) ++i;
  return i;
}

std::size_t SlowNumberStart(const std::vector<unsigned char>& b) {
  std::size_t i = 0;
  while (i < b.size() && b[i] <= 0x20 && b[i] != 0x1A) ++i;
  return i;
}

std::size_t SlowLineEnds(const std::vector<unsigned char>& b, unsigned char before) {
  std::size_t count = 0;
  for (const unsigned char c : b) {
    if (c == '\r' || (c == '\n' && before != '\r')) ++count;
    before = c;
  }
  return count;
}

// Buffers of every length up to past two stretches of the line scan, the
// stop (or none) anywhere in them, their line ends counted as well, and the bytes around it drawn from the
// ones that come close: each stop kind, the blanks, bytes just above 0x20
// and high bytes whose sums carry into the next byte of a word.
TEST(TextScan, FindsTheSameStopAsAByteByByteScan) {
  const unsigned char kNear[] = {'\r', '\n', 0x1A, ' ', '\t', 0x00, 0x1F, 0x21, 'x',
                                 0x7F, 0x80, 0xA1, 0xFF, 0x19, 0x1B, 0x0C, 0x0E};
  std::mt19937 random(2024);
  for (int round = 0; round < 4000; ++round) {
    const std::size_t length = random() % 1100;
    const bool blanksOnly = round % 2 == 0;
    std::vector<unsigned char> b(length);
    // Fill that neither scan stops at: blanks for the number's, any byte but
    // a line stop for the line's.
    for (unsigned char& c : b) {
      c = static_cast<unsigned char>(blanksOnly ? random() % 0x21 : random() % 0x100);
      if (c == 0x1A || (!blanksOnly && (c == '\r' || c == '\n'))) c = ' ';
    }
    // A few bytes of the close ones, at random places.
    for (int k = static_cast<int>(random() % 3); k > 0 && length > 0; --k) {
      b[random() % length] = kNear[random() % sizeof kNear];
    }
    ASSERT_EQ(rtl::FindLineStop(b.data(), b.size()), SlowLineStop(b)) << "round " << round;
    ASSERT_EQ(rtl::FindNumberStart(b.data(), b.size()), SlowNumberStart(b)) << "round " << round;
    for (const int before : {0, 0x0D, 0x0A}) {
      const auto lead = static_cast<unsigned char>(before);
      ASSERT_EQ(rtl::CountLineEnds(b.data(), b.size(), lead), SlowLineEnds(b, lead))
          << "round " << round << " after " << before;
    }
  }
}

}  // namespace
