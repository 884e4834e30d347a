#include "bench/minimum_output.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 80;

struct Span {
  std::u32string text;
  int fg = 14;
  int bg = 0;
  bool blink = false;
};

// A row of spans from column 1, the rest blank on the clear background.
bench::ShownRow Row(const std::vector<Span>& spans) {
  bench::ShownRow row(kWidth, bench::ShownCell{U' ', -1, 0, false});
  std::size_t x = 0;
  for (const Span& s : spans) {
    for (char32_t ch : s.text) row[x++] = bench::ShownCell{ch, s.fg, s.bg, s.blink};
  }
  return row;
}

struct MinimumCase {
  const char* name;
  std::vector<bench::ShownRow> rows;
  int cursorColumn;
  long glyphBytes;
  long attributeChanges;
  long attributeBytes;
  long moveBytes;
};

void PrintTo(const MinimumCase& c, std::ostream* os) { *os << c.name; }

class MinimumOutputTest : public testing::TestWithParam<MinimumCase> {};

TEST_P(MinimumOutputTest, CountsTheLeastThatShowsTheRows) {
  const MinimumCase& c = GetParam();
  const bench::MinimumOutput m = bench::MinimumFor(bench::ShownRun{c.rows, c.cursorColumn});
  EXPECT_EQ(m.clearBytes, 7);
  EXPECT_EQ(m.glyphBytes, c.glyphBytes);
  EXPECT_EQ(m.attributeChanges, c.attributeChanges);
  EXPECT_EQ(m.attributeBytes, c.attributeBytes);
  EXPECT_EQ(m.moveBytes, c.moveBytes);
  EXPECT_EQ(m.Total(), 7 + c.glyphBytes + c.attributeBytes + c.moveBytes);
}

// Every case pays CSI 40 m for the clear's background (5) and CSI 0 m at
// the end (4) besides what it names.
INSTANTIATE_TEST_SUITE_P(
    Cases, MinimumOutputTest,
    testing::Values(
        MinimumCase{"OneColour", {Row({{U"AB"}})}, 3, 2, 3, 5 + 5 + 4, 0},
        MinimumCase{"ShortGapIsPainted", {Row({{U"A  B"}})}, 5, 4, 3, 14, 0},
        // 32 blanks: CSI 32 C (5) is cheaper.
        MinimumCase{"LongGapIsJumped",
                    {Row({{U"A" + std::u32string(32, U' ') + U"B"}})}, 35, 1 + 5 + 1, 3, 14, 0},
        // CR LF after a row with text, LF alone after an empty one.
        MinimumCase{"RowEnds", {Row({{U"A"}}), Row({}), Row({{U"B"}}), Row({})}, 1, 2, 3, 14,
                    2 + 1 + 2},
        // The cursor ends in column 42: CSI 42 G.
        MinimumCase{"CursorEndsElsewhere", {Row({{U"AB"}})}, 42, 2, 3, 14, 5},
        // Blanks count only when their background shows.
        MinimumCase{"BlanksNeedOnlyTheirBackground",
                    {Row({{U" ", 3, 4}, {U"X", 15, 4}, {U"  ", 9, 0}, {U"Y", 15, 0}})}, 6,
                    1 + 1 + 2 + 1, 5, 5 + 5 + 5 + 5 + 4, 0},
        // 94;41;5 after the pen of the first span: CSI + 2+2+1 + two ';' + m.
        MinimumCase{"SeveralParametersInOneSequence",
                    {Row({{U"A", 14, 0}, {U"B", 9, 4, true}})}, 3, 2, 4, 5 + 5 + 10 + 4, 0},
        MinimumCase{"GlyphsAsUtf8", {Row({{U"\u2588\u00e9A"}})}, 4, 3 + 2 + 1, 3, 14, 0}),
    [](const testing::TestParamInfo<MinimumCase>& param) { return param.param.name; });

TEST(MinimumOutput, NoRowsCostNothing) {
  EXPECT_EQ(bench::MinimumFor(bench::ShownRun{}).Total(), 0);
}

// Without back-colour erase the clear leaves the terminal's own colours:
// every black cell of a row is painted, up to the row's end, and the clear
// needs no SGR of its own.
TEST(MinimumOutput, WithoutBackColourEraseEveryBlackCellIsPainted) {
  const bench::ShownRun run{{Row({{U"AB"}}), Row({})}, 1};
  const bench::MinimumOutput m = bench::MinimumFor(run, false);
  EXPECT_EQ(m.glyphBytes, 2 * kWidth);
  EXPECT_EQ(m.attributeChanges, 2);          // the colours of "AB", then CSI 0 m
  EXPECT_EQ(m.attributeBytes, 8 + 4);
  EXPECT_EQ(m.moveBytes, 2 + 4);             // CR LF, then CSI 1 G back from column 81
  EXPECT_GT(m.Total(), bench::MinimumFor(run).Total());
}

}  // namespace
