// The bytes the terminal renderer sends for small, known screens: an
// attribute only when it changes, no cursor move where the cursor already
// is, glyphs instead of raw bytes.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/console/console_fixture.h"

namespace {

using namespace rtl::crt;

// What the terminal showed before is unknown until the first clear, so the
// steps start after one; its bytes are left out.
std::string BytesSent(const std::function<void()>& steps) {
  console_test::MemoryOutput out;
  console_test::StartModelConsole(-1, 80, 25, Rendering::Terminal, out.fd());
  ClrScr();
  const off_t start = out.Size();
  steps();
  return out.Text(start);
}

TEST(TerminalOutput, SendsOnlyWhatChanged) {
  struct Case {
    const char* name;
    std::function<void()> steps;
    const char* bytes;
  } cases[] = {
      {"one attribute for two texts",
       [] { SetTextAttr(0x1E); WriteText("abc"); Flush(); WriteText("def"); Flush(); },
       "\x1b[93;44mabcdef"},
      {"only the part of the attribute that changes",
       [] { SetTextAttr(0x1E); WriteText("a"); SetTextAttr(0x1C); WriteText("b");
            SetTextAttr(0x9C); WriteText("c"); SetTextAttr(0x2C); WriteText("d"); Flush(); },
       "\x1b[93;44ma\x1b[91mb\x1b[5mc\x1b[42;25md"},
      {"nothing for an unchanged screen", [] { Flush(); Flush(); }, ""},
      {"a control byte as its glyph", [] { WriteText("\x1b[31m"); Flush(); },
       "←[31m"},
      {"the bell at the flush", [] { WriteText("\a"); Flush(); }, "\a"},
      {"a gap crossed by its blanks", [] { WriteText("a"); GotoXY(4, 1); WriteText("b"); Flush(); },
       "a  b"},
      {"a long gap by a cursor move", [] { WriteText("a"); GotoXY(40, 1); WriteText("b"); Flush(); },
       "a\x1b[1;40Hb"},
      {"a new line by CR LF", [] { WriteText("a\r\nb"); Flush(); },
       "a\r\nb"},
      // After the scroll row 24 shows "z": writing "y" there must be sent.
      {"a row that scrolled up is known as it shows",
       [] { GotoXY(1, 24); WriteText("y"); GotoXY(1, 25); WriteText("z\r\n");
            GotoXY(1, 24); WriteText("y"); Flush(); },
       "\x1b[24Hy\r\nz\r\n\x1b[24Hy"},
  };
  for (const Case& c : cases) EXPECT_EQ(BytesSent(c.steps), c.bytes) << c.name;
}

TEST(TerminalOutput, TheExitResetsTheAttributesAndShowsTheCursor) {
  const std::string out = BytesSent([] {
    SetTextAttr(0x4E);
    WriteText("x");
    RestoreTerminal();
  });
  EXPECT_EQ(out, "\x1b[93;41mx\x1b[0m\x1b[?25h");
}

}  // namespace
