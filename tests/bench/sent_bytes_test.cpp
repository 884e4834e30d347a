/*
 * Runs short pieces of terminal output through ClassifySent and compares its counts of text,
 * colour, cursor movement, erasing and the rest with a table of expected values, one test per row.
 */
#include "bench/sent_bytes.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string_view>

namespace {

struct SentCase {
  const char* name;
  std::string_view bytes;
  // The table's rows fill this by position, so the order of the members of SentBytes matters.
  bench::SentBytes expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in SentCase's namespace;
// otherwise a failure dumps the struct's raw bytes.
void PrintTo(const SentCase& c, std::ostream* os) { *os << c.name; }

class SentBytesTest : public testing::TestWithParam<SentCase> {};

TEST_P(SentBytesTest, SortsTheBytesByKind) {
  const SentCase& c = GetParam();
  const bench::SentBytes got = bench::ClassifySent(c.bytes);
  EXPECT_EQ(got.text, c.expected.text);
  EXPECT_EQ(got.sgrCount, c.expected.sgrCount);
  EXPECT_EQ(got.sgrBytes, c.expected.sgrBytes);
  // CR and LF each count as a move: in "Moves", three sequences plus "\r\n" make 5.
  EXPECT_EQ(got.moveCount, c.expected.moveCount);
  EXPECT_EQ(got.moveBytes, c.expected.moveBytes);
  EXPECT_EQ(got.eraseCount, c.expected.eraseCount);
  EXPECT_EQ(got.eraseBytes, c.expected.eraseBytes);
  EXPECT_EQ(got.otherBytes, c.expected.otherBytes);
  // Catches bytes dropped or counted twice.
  EXPECT_EQ(got.Total(), static_cast<long>(c.bytes.size()));
}

//                         text sgr  B  moves B erase B other
INSTANTIATE_TEST_SUITE_P(
    Cases, SentBytesTest,
    testing::Values(
        SentCase{"Text", "Hello", {5, 0, 0, 0, 0, 0, 0, 0}},
        SentCase{"Utf8GlyphIsText", "\xe2\x96\x88", {3, 0, 0, 0, 0, 0, 0, 0}},
        SentCase{"Colours", "\x1b[0;37;40m\x1b[96mA", {1, 2, 10 + 5, 0, 0, 0, 0, 0}},
        SentCase{"Moves", "\x1b[21;33H\x1b[H\r\n\x1b[5C", {0, 0, 0, 5, 8 + 3 + 2 + 4, 0, 0, 0}},
        SentCase{"Erases", "\x1b[2J\x1b[K", {0, 0, 0, 0, 0, 2, 4 + 3, 0}},
        SentCase{"ModesAndBell", "\x1b[?25h\a", {0, 0, 0, 0, 0, 0, 0, 6 + 1}},
        // A sequence cut off by the end of the output still counts whole.
        SentCase{"CutOffSequence", "A\x1b[3", {1, 0, 0, 0, 0, 0, 0, 3}}),
    [](const testing::TestParamInfo<SentCase>& param) { return param.param.name; });

}  // namespace
