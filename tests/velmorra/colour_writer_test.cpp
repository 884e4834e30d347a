// Colour-coded text on the screen model: what each text shows, in which
// attributes, and where it leaves the cursor and the attribute.
#include "velmorra/colour_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/console/console_fixture.h"
#include "velmorra/colour_codes.h"

namespace {

using console_test::AttrAt;
using console_test::PipedKeys;
using console_test::RowText;
using rtl::crt::WhereX;
using rtl::crt::WhereY;

void StartConsole(bool lordColors, int inFd = -1) {
  console_test::StartModelConsole(inFd);
  velmorra::UseLordColors = lordColors;
}

struct TextCase {
  const char* text;
  bool lord;             // UseLordColors
  const char* row1;      // what row 1 shows
  std::vector<int> attrs;  // the attribute of each shown character
  int x;                 // the cursor afterwards (row 1)
  int attr;              // the attribute afterwards
};

TEST(Cwrite, ShowsTheTextAndCarriesOutItsCodes) {
  const TextCase cases[] = {
      {"plain", true, "plain", {7, 7, 7, 7, 7}, 6, 0x07},
      {"`1Hi`%!", true, "Hi!", {0x01, 0x01, 0x0F}, 4, 0x0F},
      {"`0a`!b`@c`#d`$e", true, "abcde", {0x0A, 0x0B, 0x0C, 0x0D, 0x0E}, 6, 0x0E},
      {"x`by`Bz", true, "xyz", {7, 7, 7}, 4, 0x07},     // `B and `b vanish
      {"`aZ", true, "aZ", {7, 7}, 3, 0x07},             // no code: only the backtick goes
      {"` x", true, " x", {7, 7}, 3, 0x07},
      {"``1Q", true, "Q", {0x01}, 2, 0x01},             // a backtick is no escape
      {"ab`", true, "ab", {7, 7}, 3, 0x07},
      {"`1Hi", false, "`1Hi", {7, 7, 7, 7}, 5, 0x07},   // translation off
      {"~AB", true, "AB", {7, 7}, 3, 0x07},             // no code letter: only the tilde goes
      {"~~C0FX", true, "X", {0x0F}, 2, 0x0F},
      {"~c0fX", true, "X", {0x0F}, 2, 0x0F},             // code letters in lower case
      {"~CabX", true, "X", {0xAB}, 2, 0xAB},
      {"~C8FX", true, "X", {0x8F}, 2, 0x8F},
      {"~CF0X", true, "X", {0xF0}, 2, 0xF0},
      {"~C8F~F4X", true, "X", {0x04}, 2, 0x04},          // ~F: blink off, background stays
      {"~CF0~F4X", true, "X", {0x74}, 2, 0x74},
      {"~C8F~B9X", true, "X", {0x9F}, 2, 0x9F},          // ~B: mod 8, blink stays
      {"~CZZX", true, "X", {0x00}, 2, 0x00},             // not a digit: 0
      {"~F1~BcX", true, "X", {0x41}, 2, 0x41},
      {"AB~X00C", true, "ABC", {7, 7, 7}, 4, 0x07},      // column 0: the cursor stays
      {"AB~X99C", true, "ABC", {7, 7, 7}, 4, 0x07},      // beyond the window too
      {"AB~X05C", true, "AB  C", {7, 7, 7, 7, 7}, 6, 0x07},
      {"AB~x5 C", true, "AB  C", {7, 7, 7, 7, 7}, 6, 0x07},  // "5 " reads as 5
      {"AB~", true, "AB", {7, 7}, 3, 0x07},              // a tilde at the end goes
      {"AB~C0", true, "AB", {7, 7}, 3, 0x07},            // codes cut short: no action
      {"AB~B", true, "AB", {7, 7}, 3, 0x07},
      {"AB~F", true, "AB", {7, 7}, 3, 0x07},
      {"AB~X4", true, "AB", {7, 7}, 3, 0x07},
      {"AB~Y", true, "AB", {7, 7}, 3, 0x07},
      {"~C0E`!", true, "", {}, 1, 0x0B},                 // codes only: nothing shown
      {"`~", true, "", {}, 1, 0x07},                     // `~ leaves a lone tilde, which goes
  };
  for (const TextCase& c : cases) {
    StartConsole(c.lord);
    velmorra::Cwrite(c.text);
    EXPECT_EQ(RowText(1), c.row1) << c.text;
    for (std::size_t i = 0; i < c.attrs.size(); ++i) {
      EXPECT_EQ(AttrAt(static_cast<int>(i) + 1, 1), c.attrs[i]) << c.text << " column " << i + 1;
    }
    EXPECT_EQ(WhereX(), c.x) << c.text;
    EXPECT_EQ(WhereY(), 1) << c.text;
    EXPECT_EQ(rtl::crt::TextAttr(), c.attr) << c.text;
  }
}

TEST(Cwrite, CursorCodes) {
  StartConsole(true);
  velmorra::Cwrite("~X40Z");
  EXPECT_EQ(RowText(1), std::string(39, ' ') + "Z");
  velmorra::Cwrite("~Y05Q");  // row 5, the same column
  EXPECT_EQ(RowText(5), std::string(40, ' ') + "Q");
  velmorra::Cwrite("~Y00~Y26~X81R");
  EXPECT_EQ(RowText(5), std::string(40, ' ') + "QR");
  velmorra::Cwrite("~Y$3S");  // the operand is a number: "$3" is 3
  EXPECT_EQ(RowText(3), std::string(42, ' ') + "S");
}

TEST(Cwrite, ClearCodes) {
  StartConsole(true);
  velmorra::Cwrite("old text");
  velmorra::Cwrite("~C1F~WA");
  EXPECT_EQ(RowText(1), "A");
  EXPECT_EQ(AttrAt(80, 25), 0x1F);  // the whole window in the current attribute
  EXPECT_EQ(WhereX(), 2);
  velmorra::Cwrite("BCDEF~X03~C4E~Z");
  EXPECT_EQ(RowText(1), "AB");
  EXPECT_EQ(AttrAt(2, 1), 0x1F);
  EXPECT_EQ(AttrAt(3, 1), 0x4E);
  EXPECT_EQ(AttrAt(80, 1), 0x4E);
  EXPECT_EQ(AttrAt(1, 2), 0x1F);
  EXPECT_EQ(WhereX(), 3);  // ClrEol leaves the cursor
}

TEST(Cwrite, TheAttributeLastsIntoTheNextText) {
  StartConsole(true);
  velmorra::Cwrite("`@red ");
  velmorra::Cwrite("still");
  EXPECT_EQ(AttrAt(5, 1), 0x0C);
  EXPECT_EQ(AttrAt(9, 1), 0x0C);
}

TEST(Cwriteln, EndsTheLineAfterTheText) {
  StartConsole(true);
  velmorra::Cwriteln("`!one");
  velmorra::Cwriteln("~C0E");  // codes only: still a line end
  velmorra::Cwriteln("three");
  EXPECT_EQ(RowText(1), "one");
  EXPECT_EQ(RowText(2), "");
  EXPECT_EQ(RowText(3), "three");
  EXPECT_EQ(AttrAt(1, 3), 0x0E);
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 4);
}

TEST(Blank, WritesLineEnds) {
  StartConsole(true);
  velmorra::Blank(0);
  EXPECT_EQ(WhereY(), 1);
  velmorra::Cwrite("half");
  velmorra::Blank(2);  // the first only ends the row
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 3);
}

TEST(WaitC, ShowsThePromptAtColumn33AndTakesOneKey) {
  PipedKeys keys("kz");
  StartConsole(false, keys.fd());
  velmorra::Cwriteln("first");
  velmorra::Cwrite(rtl::String(std::string(50, '.')));
  velmorra::WaitC();
  EXPECT_EQ(RowText(2), std::string(32, '.') + "[ PAUSE ]" + std::string(9, '.'));
  const int attrs[] = {0x03, 0x03, 0x0B, 0x0B, 0x0B, 0x0B, 0x0B, 0x0B, 0x03};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(AttrAt(33 + i, 2), attrs[i]) << "column " << 33 + i;
  EXPECT_EQ(WhereX(), 42);
  EXPECT_EQ(WhereY(), 2);
  EXPECT_EQ(rtl::crt::TextAttr(), 0x03);
  EXPECT_EQ(rtl::crt::ReadKey(), 'z');  // only one key was taken
  velmorra::Blank(2);
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 4);  // the pause row ended, one empty row left
}

TEST(WaitC, ReturnsAtTheEndOfTheInput) {
  PipedKeys keys("");
  StartConsole(true, keys.fd());
  velmorra::WaitC();
  EXPECT_EQ(WhereX(), 42);
}

TEST(CwGotoXY, PassesBothCoordinates) {
  StartConsole(true);
  velmorra::CwGotoXY(7, 9);
  EXPECT_EQ(WhereX(), 7);
  EXPECT_EQ(WhereY(), 9);
  velmorra::CwGotoXY(0, 3);
  EXPECT_EQ(WhereY(), 9);
}

TEST(ConsoleWriteCheck, APendingErrorEndsTheRunAtTheWrite) {
  StartConsole(true);
  rtl::InOutRes = 160;
  try {
    velmorra::Cwriteln("~C0Ffirst");
    FAIL() << "no run-time error";
  } catch (const rtl::RunError& error) {
    EXPECT_EQ(error.code(), 160);
  }
  EXPECT_EQ(RowText(1), "");
  EXPECT_EQ(rtl::InOutRes, 0);
}

TEST(ConsoleWriteCheck, AFullDiskIsRunTimeError101) {
  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  console_test::StartModelConsole(-1, 80, 25, rtl::crt::Rendering::Plain, full);
  try {
    velmorra::Cwriteln("a log line");
    FAIL() << "no run-time error";
  } catch (const rtl::RunError& error) {
    EXPECT_EQ(error.code(), 101);
  }
  ::close(full);
}

TEST(ConsoleWriteCheck, CtrlCEndsTheRunAtTheNextWrite) {
  StartConsole(true);
  velmorra::Cwrite("before");
  rtl::BreakPending = 1;
  EXPECT_THROW(velmorra::Cwrite("`!after"), rtl::ProgramExit);
  EXPECT_EQ(RowText(1), "before^C");
  EXPECT_EQ(WhereY(), 2);
}

}  // namespace
