#include "bench/screen_history.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::u32string TextOf(const bench::ShownRow& row) {
  std::u32string text;
  for (const bench::ShownCell& c : row) text += c.ch;
  return text.substr(0, text.find_last_not_of(U' ') + 1);
}

// Eight lines on a five-row terminal: four scroll off, four stay above the
// cursor's empty row.
TEST(ScreenHistory, KeepsRowsThatScrolledOffBeforeTheFinalScreen) {
  std::string bytes = "\x1b[2J\x1b[H";
  for (int i = 1; i <= 8; ++i) bytes += "line " + std::to_string(i) + "\r\n";
  const bench::ShownRun run = bench::ReplayOnTerminal(bytes, 5, 20);
  ASSERT_EQ(run.rows.size(), 9U);
  for (int i = 1; i <= 8; ++i) {
    const std::u32string want = U"line " + std::u32string(1, static_cast<char32_t>('0' + i));
    EXPECT_EQ(TextOf(run.rows[static_cast<std::size_t>(i - 1)]), want) << "row " << i;
  }
  EXPECT_EQ(TextOf(run.rows[8]), U"");
  EXPECT_EQ(run.cursorColumn, 1);
  EXPECT_EQ(run.rows[0].size(), 20U);
}

TEST(ScreenHistory, KeepsColoursBlinkAndGlyphs) {
  // Bright yellow, then red background with blink, then the default again;
  // the block glyph arrives as UTF-8.
  const std::string bytes = "\x1b[93mA\x1b[41;5mB\x1b[0m\xe2\x96\x88";
  const bench::ShownRun run = bench::ReplayOnTerminal(bytes, 5, 20);
  ASSERT_EQ(run.rows.size(), 1U);
  const bench::ShownRow& row = run.rows[0];
  EXPECT_EQ(row[0].ch, U'A');
  EXPECT_EQ(row[0].fg, 11);
  EXPECT_EQ(row[0].bg, -1);
  EXPECT_FALSE(row[0].blink);
  EXPECT_EQ(row[1].ch, U'B');
  EXPECT_EQ(row[1].fg, 11);
  EXPECT_EQ(row[1].bg, 1);
  EXPECT_TRUE(row[1].blink);
  EXPECT_EQ(row[2].ch, U'\u2588');
  EXPECT_EQ(row[2].fg, -1);
  EXPECT_EQ(row[3].ch, U' ');
  EXPECT_EQ(run.cursorColumn, 4);
}

}  // namespace
