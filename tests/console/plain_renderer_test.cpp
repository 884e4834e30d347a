// The plain renderer: the rows of the screen as a readable log.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "rtl/console/charset.h"
#include "tests/console/console_fixture.h"

namespace {

using namespace rtl::crt;
using console_test::PipedKeys;

using Log = console_test::MemoryOutput;

// Runs the steps on a plain console and gives the log after the exit.
std::string LogOf(const std::function<void()>& steps, int width = 80, int height = 25) {
  Log log;
  console_test::StartModelConsole(-1, width, height, Rendering::Plain, log.fd());
  steps();
  Flush();
  RestoreTerminal();
  return log.Text();
}

TEST(PlainRenderer, RowsBecomeLines) {
  struct Case {
    const char* name;
    std::function<void()> steps;
    const char* log;
  } cases[] = {
      {"lines", [] { WriteText("ab\r\ncd\r\n"); }, "ab\ncd\n"},
      {"trailing blanks", [] { WriteText("ab   \r\n"); }, "ab\n"},
      {"empty lines", [] { WriteText("\r\n\r\n"); }, "\n\n"},
      {"wrap", [] { WriteText(std::string(85, 'x') + "\r\n"); },
       "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\nxxxxx\n"},
      {"last row at exit", [] { WriteText("one\r\ntail"); }, "one\ntail\n"},
      {"nothing after the last line end", [] { WriteText("one\r\n"); }, "one\n"},
      {"glyphs, never raw bytes", [] { WriteText("\xb0\x1b\x01\xe1"); }, "░←☺ß\n"},
      {"a move within the row", [] { WriteText("abc"); GotoXY(33, 1); WriteText("[ PAUSE ]\r\n"); },
       "abc                             [ PAUSE ]\n"},
      {"clear after an unfinished row", [] { WriteText("abc"); ClrScr(); WriteText("d"); }, "abc\nd\n"},
      {"a colour changes nothing", [] { SetTextAttr(0x1F); WriteText("blue"); }, "blue\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(LogOf(c.steps), c.log) << c.name;
}

TEST(PlainRenderer, ScrollingLosesNoRow) {
  std::string expected;
  const std::string log = LogOf([&expected] {
    for (int i = 0; i < 40; ++i) {
      const std::string line = "line " + std::to_string(i);
      WriteText(line + "\r\n");
      expected += line + "\n";
    }
  });
  EXPECT_EQ(log, expected);
}

TEST(PlainRenderer, APromptShowsBeforeItsAnswerIsRead) {
  Log log;
  PipedKeys keys("sysop\r");
  console_test::StartModelConsole(keys.fd(), 80, 25, Rendering::Plain, log.fd());
  WriteText("Name:  ");
  Flush();
  EXPECT_EQ(log.Text(), "");  // a row is not written until it is done...
  rtl::String answer;
  ReadLine(answer);
  // ... except before a wait: then up to the cursor, blanks included.
  EXPECT_EQ(log.Text(), "Name:  sysop\n");
  WriteText("[");
  ReadKey();  // the end of the input
  EXPECT_EQ(log.Text(), "Name:  sysop\n[");
  WriteText("]\r\n");
  Flush();
  EXPECT_EQ(log.Text(), "Name:  sysop\n[]\n");
}

TEST(PlainRenderer, AFailedWriteIsLeftForTheIOCheck) {
  console_test::StartModelConsole(-1, 80, 25, Rendering::Plain, -1);
  WriteText("x\r\n");
  Flush();
  EXPECT_NE(rtl::InOutRes, 0);
  rtl::InOutRes = 0;
}

// On a terminal whose driver sends LF as it is (no ONLCR) the rows need
// their CR, or they stair-step; a log or a translating driver gets LF alone.
// The glyphs follow the locale's character set there too.
TEST(PlainRenderer, LineEndsAndGlyphsFollowTheTerminal) {
  struct Case {
    const char* name;
    bool outIsTerminal;
    bool newlineReturns;
    const char* codeset;
    const char* log;
  } cases[] = {
      {"log file", false, true, "UTF-8", "ab \xE2\x95\x94\xC3\xA9\ncd\n"},
      {"terminal adding CR", true, true, "UTF-8", "ab \xE2\x95\x94\xC3\xA9\ncd\n"},
      {"terminal without ONLCR", true, false, "UTF-8", "ab \xE2\x95\x94\xC3\xA9\r\ncd\r\n"},
      {"Latin-1 locale", false, true, "ISO-8859-1", "ab +\xE9\ncd\n"},
      {"C locale", false, true, "ANSI_X3.4-1968", "ab +?\ncd\n"},
  };
  for (const Case& c : cases) {
    Log log;
    rtl::console::UseCharacterSet(c.codeset);
    console_test::StartModelConsole(-1, 80, 25, Rendering::None, log.fd());
    ConsoleSetup setup;
    setup.inFd = -1;
    setup.outFd = log.fd();
    setup.outIsTerminal = c.outIsTerminal;
    setup.newlineReturns = c.newlineReturns;
    setup.rendering = Rendering::Plain;
    StartConsoleForTest(setup);
    WriteText("ab \xC9\x82\r\ncd\r\n");
    RestoreTerminal();
    rtl::console::UseCharacterSet("UTF-8");
    EXPECT_EQ(log.Text(), c.log) << c.name;
  }
}

// Every byte a cell can hold comes out as its own glyph, wherever it stands
// in a row, and only the row's trailing blanks (spaces and zeros) are left
// out.
TEST(PlainRenderer, EveryGlyphOfARowComesOutAsItsOwn) {
  std::string text;
  std::string expected;
  for (int b = 0; b < 256; ++b) {
    if (b == 7 || b == 8 || b == 10 || b == 13) continue;  // these act
    text += static_cast<char>(b);
    expected += rtl::console::ShownGlyph(static_cast<unsigned char>(b));
    if (text.size() % 61 == 0 || b == 255) {
      text += "\r\n";
      expected += "\n";
    }
  }
  text += std::string("x  \0 \0\r\n");
  expected += "x\n";
  EXPECT_EQ(LogOf([&] { WriteText(text); }), expected);
}

}  // namespace
