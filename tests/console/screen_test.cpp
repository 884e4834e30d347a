// The console operations on the screen model: writing, wrapping, scrolling,
// the acting control bytes, clearing, the cursor and the attribute.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/console/console_fixture.h"

namespace {

using namespace rtl::crt;
using console_test::AttrAt;
using console_test::RowText;

// Drives the console's write, cursor, clear and attribute calls, then reads the result back from
// the cell model rather than from a terminal. The console is state shared by the whole process, so
// a test starts it afresh, in SetUp or in its own body, before it writes. No input or output
// descriptor is given, as nothing here reads a key or looks at rendered bytes. Coordinates are
// 1-based, column first. Row text is compared without its trailing blanks, so colours and cursor
// need checks of their own.
class ScreenModel : public ::testing::Test {
 protected:
  void SetUp() override { console_test::StartModelConsole(-1, 80, 25); }
};

TEST_F(ScreenModel, StartsBlankInLightGrayOnBlackAtTheTopLeft) {
  EXPECT_EQ(TextAttr(), 0x07);
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 1);
  EXPECT_EQ(RowText(1), "");
  EXPECT_EQ(AttrAt(80, 25), 0x07);
}

TEST_F(ScreenModel, WritingPastTheRightEdgeGoesOnAtTheNextRowAtOnce) {
  GotoXY(79, 3);
  WriteText("ab");
  // RowText trims only the end, so the 78 columns that were never written still count as spaces
  // before the "ab" in columns 79 and 80.
  EXPECT_EQ(RowText(3), std::string(78, ' ') + "ab");
  EXPECT_EQ(WhereX(), 1);  // no pending wrap: the cursor is already below
  EXPECT_EQ(WhereY(), 4);
  WriteText("c");
  EXPECT_EQ(RowText(4), "c");
}

// A text is put in runs of a row at a time: across several rows, a scroll
// and acting bytes in the middle, it leaves the screen as the same bytes
// written one by one do.
TEST(ScreenModelText, ATextAcrossRowsEndsAsItsBytesOneByOne) {
  struct Case {
    std::string name;
    int x;
    int y;
    std::string text;
  };
  // In the first case six a's fill columns 75 to 80 of row 3, 160 fill rows 4 and 5, and the last
  // four stand before "end" on row 6. In the second, the line feed on row 25 scrolls once and the
  // 80th c scrolls again.
  std::vector<Case> cases = {
      {"three rows from mid-row", 75, 3, std::string(170, 'a') + "end"},
      {"a scroll in the middle", 41, 24, std::string(100, 'b') + "\r\n" + std::string(90, 'c')},
      {"acting bytes mid-run", 78, 10, "xy\bz\aw" + std::string(85, 'd') + "\nq\rr"},
      {"exactly to the edge", 1, 25, std::string(80, 'e')},
  };
  // Every byte value, from four columns in turn.
  std::string everyByte;
  for (int b = 0; b < 256; ++b) everyByte += static_cast<char>(b);
  // The lead shifts the whole sequence, so byte 0 falls on column 3, 4, 5 or 6 and the acting
  // bytes come after runs that start in different places.
  for (int lead = 0; lead < 4; ++lead) {
    cases.push_back({"every byte after " + std::to_string(lead), 3, 2,
                     std::string(static_cast<std::size_t>(lead), 'p') + everyByte});
  }
  // Takes characters, attributes and cursor together, so two screens that read alike but differ in
  // colour or cursor position do not compare equal.
  const auto snapshot = [] {
    std::string cells;
    for (int y = 1; y <= rtl::console::ScreenHeight(); ++y) {
      for (int x = 1; x <= rtl::console::ScreenWidth(); ++x) {
        cells += static_cast<char>(rtl::console::CellAt(x, y).ch);
        cells += static_cast<char>(rtl::console::CellAt(x, y).attr);
      }
    }
    return cells + "@" + std::to_string(WhereX()) + "," + std::to_string(WhereY());
  };
  for (const Case& c : cases) {
    console_test::StartModelConsole(-1, 80, 25);
    GotoXY(static_cast<std::uint8_t>(c.x), static_cast<std::uint8_t>(c.y));
    SetTextAttr(0x1E);
    WriteText(c.text);
    // Must be taken before the restart below, which replaces the screen it reads.
    const std::string whole = snapshot();
    console_test::StartModelConsole(-1, 80, 25);
    GotoXY(static_cast<std::uint8_t>(c.x), static_cast<std::uint8_t>(c.y));
    SetTextAttr(0x1E);
    for (const char ch : c.text) WriteChar(static_cast<unsigned char>(ch));
    EXPECT_EQ(whole, snapshot()) << c.name;
  }
}

TEST_F(ScreenModel, BelowTheBottomTheWindowScrollsAndTheNewRowIsBlankInTheCurrentAttribute) {
  WriteText("top");
  GotoXY(1, 25);
  SetTextAttr(0x1E);
  WriteText("bottom");
  // Changed after "bottom" is written, so the new row's 0x4F can be told from the 0x1E that moves
  // up with the text.
  SetTextAttr(0x4F);
  WriteText("\r\n");
  EXPECT_EQ(RowText(1), "");  // "top" scrolled away
  EXPECT_EQ(RowText(24), "bottom");
  EXPECT_EQ(AttrAt(1, 24), 0x1E);
  EXPECT_EQ(RowText(25), "");
  EXPECT_EQ(AttrAt(1, 25), 0x4F);
  EXPECT_EQ(AttrAt(80, 25), 0x4F);
  EXPECT_EQ(WhereY(), 25);
}

TEST_F(ScreenModel, TheBottomRightCellScrollsAtOnce) {
  GotoXY(80, 25);
  WriteChar('z');
  EXPECT_EQ(RowText(24), std::string(79, ' ') + "z");
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 25);
}

TEST_F(ScreenModel, ControlBytesThatAct) {
  struct Case {
    const char* text;
    // Row 1 alone is compared: in the LF case the X lands on row 2 in column 4, which only the
    // expected cursor at 5,2 shows.
    const char* row;
    int x;
    int y;
  } cases[] = {
      {"abc\rX", "Xbc", 2, 1},               // CR: left edge
      {"abc\nX", "abc", 5, 2},               // LF: one row down, same column
      {"abc\b\bX", "aXc", 3, 1},             // BS: one left, erases nothing
      {"\b\bX", "X", 2, 1},                  // BS stops at the left edge
      {"a\ab", "ab", 3, 1},                  // BEL shows nothing
      {"\x01\x1b\x7f", "\x01\x1b\x7f", 4, 1},  // other control bytes are shown
  };
  for (const Case& c : cases) {
    // SetUp runs once for the test, not once for each case, so the screen is started again here.
    console_test::StartModelConsole(-1, 80, 25);
    WriteText(c.text);
    EXPECT_EQ(RowText(1), c.row) << c.text;
    EXPECT_EQ(WhereX(), c.x) << c.text;
    EXPECT_EQ(WhereY(), c.y) << c.text;
  }
}

TEST_F(ScreenModel, GotoXYOutsideTheWindowDoesNotMoveAtAll) {
  struct Case {
    int x;
    int y;
    bool moves;
  } cases[] = {{1, 1, true}, {80, 25, true}, {0, 5, false}, {5, 0, false},
               {81, 5, false}, {5, 26, false}, {0, 0, false}, {255, 255, false}};
  for (const Case& c : cases) {
    // A known place to stay at: after a refused move such as 0,5 both coordinates must still be
    // 10, so the valid half is not applied either.
    GotoXY(10, 10);
    GotoXY(static_cast<std::uint8_t>(c.x), static_cast<std::uint8_t>(c.y));
    EXPECT_EQ(WhereX(), c.moves ? c.x : 10) << c.x << "," << c.y;
    EXPECT_EQ(WhereY(), c.moves ? c.y : 10) << c.x << "," << c.y;
  }
}

TEST_F(ScreenModel, ClrEolBlanksToTheRightEdgeAndTheCursorStays) {
  WriteText("abcdefgh");
  GotoXY(4, 1);
  SetTextAttr(0x1F);
  ClrEol();
  EXPECT_EQ(RowText(1), "abc");
  // The neighbours on both sides of the stretch, column 3 and the start of row 2, must keep the
  // old attribute.
  EXPECT_EQ(AttrAt(3, 1), 0x07);
  EXPECT_EQ(AttrAt(4, 1), 0x1F);
  EXPECT_EQ(AttrAt(80, 1), 0x1F);
  EXPECT_EQ(AttrAt(1, 2), 0x07);
  EXPECT_EQ(WhereX(), 4);
}

TEST_F(ScreenModel, ClrScrFillsTheWindowInTheCurrentAttributeAndHomesTheCursor) {
  WriteText("abc\r\ndef");
  SetTextAttr(0x2E);
  ClrScr();
  EXPECT_EQ(RowText(1), "");
  EXPECT_EQ(RowText(2), "");
  EXPECT_EQ(AttrAt(1, 1), 0x2E);
  EXPECT_EQ(AttrAt(80, 25), 0x2E);
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 1);
}

// Whatever the length (a ClrEol from each column, a ClrScr of windows of
// several sizes), every cell of the stretch and none beyond becomes a space
// in the current attribute.
TEST(ScreenBlanking, EveryCellOfTheStretchAndNoneBeyond) {
  for (int column = 1; column <= 80; ++column) {
    console_test::StartModelConsole(-1, 80, 25);
    for (int y = 1; y <= 3; ++y) {
      GotoXY(1, static_cast<std::uint8_t>(y));
      WriteText(std::string(y == 3 ? 79 : 80, 'x'));
    }
    GotoXY(static_cast<std::uint8_t>(column), 2);
    SetTextAttr(0x1F);
    ClrEol();
    EXPECT_EQ(RowText(1), std::string(80, 'x')) << column;
    EXPECT_EQ(RowText(2), std::string(static_cast<std::size_t>(column - 1), 'x')) << column;
    EXPECT_EQ(RowText(3), std::string(79, 'x')) << column;
    // RowText cannot show the colour of blanks. For column 40, cells 1 to 39 keep 0x07 and cells
    // 40 to 80 have 0x1F.
    for (int x = 1; x <= 80; ++x) {
      EXPECT_EQ(AttrAt(x, 2), x < column ? 0x07 : 0x1F) << column << " at " << x;
    }
  }
  for (const auto& [width, height] : {std::pair{1, 1}, {3, 7}, {33, 2}, {80, 25}, {255, 255}}) {
    console_test::StartModelConsole(-1, width, height);
    // One character short of a full window, since filling the last cell would scroll: 3 by 7 gets
    // 20 characters, and 1 by 1 gets none.
    WriteText(std::string(static_cast<std::size_t>(width * height - 1), 'y'));
    SetTextAttr(0x2E);
    ClrScr();
    for (int y = 1; y <= height; ++y) {
      for (int x = 1; x <= width; ++x) {
        // ASSERT stops at the first wrong cell; EXPECT could report up to 65025 of them for the
        // largest window.
        ASSERT_EQ(rtl::console::CellAt(x, y).ch, ' ') << width << "x" << height << " " << x << "," << y;
        ASSERT_EQ(AttrAt(x, y), 0x2E) << width << "x" << height << " " << x << "," << y;
      }
    }
  }
}

TEST_F(ScreenModel, TextColorAndTextBackground) {
  // The low four bits are the foreground, the next three the background and the top bit is blink.
  // TextColor(28) on 0x17 gives 28 mod 16 = 12, keeps background 1 and adds 0x80: 0x9C.
  struct Case {
    std::uint8_t start;
    bool colour;  // TextColor, else TextBackground
    std::uint8_t value;
    std::uint8_t result;
  } cases[] = {
      {0x17, true, 14, 0x1E},   // foreground only
      {0x9F, true, 4, 0x14},    // below 16: blink off
      {0x17, true, 16 + 12, 0x9C},  // 16 and more: mod 16 with blink
      {0x17, true, 255, 0x9F},
      {0x8E, false, 3, 0xBE},   // background only; blink and foreground stay
      {0x0E, false, 9, 0x1E},   // mod 8
      {0x0E, false, 15, 0x7E},
  };
  for (const Case& c : cases) {
    SetTextAttr(c.start);
    if (c.colour) {
      TextColor(c.value);
    } else {
      TextBackground(c.value);
    }
    // The casts print numbers; a std::uint8_t would go to the stream as a character.
    EXPECT_EQ(TextAttr(), c.result) << int(c.start) << " " << int(c.value);
  }
}

TEST(ScreenSize, LastModeTellsMoreThan25Rows) {
  struct Case {
    int width;
    int height;
    // Height alone decides: up to 25 rows the mode is 3, even at 132 columns, and from 26 rows
    // 0x100 is added.
    std::uint16_t mode;
  } cases[] = {{80, 25, 3}, {80, 24, 3}, {132, 25, 3}, {80, 26, 0x103}, {200, 60, 0x103}};
  for (const Case& c : cases) {
    console_test::StartModelConsole(-1, c.width, c.height);
    EXPECT_EQ(LastMode(), c.mode) << c.width << "x" << c.height;
  }
}

TEST(ScreenSize, ATerminalWiderThanACoordinateCanSayIsUsedUpTo255) {
  console_test::StartModelConsole(-1, 300, 300);
  EXPECT_EQ(rtl::console::ScreenWidth(), 255);
  EXPECT_EQ(rtl::console::ScreenHeight(), 255);
  // GotoXY ignores a place outside the window, so arriving at 255 shows that the last column can
  // be reached.
  GotoXY(255, 255);
  EXPECT_EQ(WhereX(), 255);
}

TEST(ConsoleWrites, DoNothingWhileAnIOErrorIsPending) {
  console_test::StartModelConsole(-1);
  // Set after the start, because StartModelConsole resets InOutRes to 0.
  rtl::InOutRes = 101;
  WriteText("lost");
  WriteChar('x');
  WriteLineEnd();
  EXPECT_EQ(RowText(1), "");
  EXPECT_EQ(WhereY(), 1);
  // Cleared again so that the pending error does not silence console writes made later in the same
  // process.
  rtl::InOutRes = 0;
}

TEST(ConsoleWrites, CtrlCShowsCaretCAndALineEndAndEndsWith255) {
  console_test::StartModelConsole(-1);
  WriteText("text");
  // Raised only after "text" is out, since the next write is the one that has to notice it and
  // throw.
  rtl::BreakPending = 1;
  try {
    WriteText("never");
    FAIL() << "the write went on after Ctrl-C";
  } catch (const rtl::ProgramExit& exit) {
    EXPECT_EQ(exit.code(), 255);
  }
  EXPECT_EQ(RowText(1), "text^C");
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 2);
  // Handling the break also uses up the flag; left set, it would end the next write as well.
  EXPECT_EQ(rtl::BreakPending, 0);
}

}  // namespace
