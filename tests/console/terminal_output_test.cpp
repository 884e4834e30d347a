// The bytes the console renderer sends to a terminal for small, known screens: an
// attribute only when it changes, no cursor move where the cursor already
// is, glyphs instead of raw bytes.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "rtl/before_wait.h"
#include "tests/console/console_fixture.h"

namespace {

using namespace rtl::crt;

// What the terminal showed before is unknown until the first clear, so the
// steps start after one; its bytes are left out.
std::string BytesSent(const std::function<void()>& steps) {
  console_test::MemoryOutput out;
  console_test::StartModelConsole(-1, 80, 25, Rendering::Cells, out.fd());
  ClrScr();
  const off_t start = out.Size();
  steps();
  return out.Text(start);
}

TEST(DeviceOutput, SendsOnlyWhatChanged) {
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
      // The lock wait's sleep: the screen is complete while the run waits.
      {"what was written, before the run waits on another program",
       [] { WriteText("waiting"); rtl::BeforeWait(); }, "waiting"},
  };
  for (const Case& c : cases) EXPECT_EQ(BytesSent(c.steps), c.bytes) << c.name;
}

TEST(DeviceOutput, TheExitResetsTheAttributesAndShowsTheCursor) {
  const std::string out = BytesSent([] {
    SetTextAttr(0x4E);
    WriteText("x");
    RestoreTerminal();
  });
  EXPECT_EQ(out, "\x1b[93;41mx\x1b[0m\x1b[?25h");
}

// The terminal as the renderer is told of it: its erases, its driver's
// line ends, its size when it differs from the model's 80x25.
struct TerminalKind {
  bool backColourErase = true;
  bool newlineReturns = false;
  int columns = 0;
  int rows = 0;
};

// As BytesSent, on that kind of terminal; keys from a pipe holding `keys`.
std::string BytesSentOn(const TerminalKind& kind, const std::function<void()>& steps,
                        std::string_view keys = "") {
  console_test::MemoryOutput out;
  console_test::PipedKeys piped(keys);
  console_test::StartModelConsole(piped.fd(), 80, 25, Rendering::None, out.fd());
  ConsoleSetup setup;
  setup.inFd = piped.fd();
  setup.outFd = out.fd();
  setup.rendering = Rendering::Cells;
  setup.backColourErase = kind.backColourErase;
  setup.newlineReturns = kind.newlineReturns;
  setup.terminalColumns = kind.columns;
  setup.terminalRows = kind.rows;
  StartConsoleForTest(setup);
  ClrScr();
  const off_t start = out.Size();
  steps();
  return out.Text(start);
}

std::size_t Count(const std::string& text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(DeviceOutput, LineEndsAsTheDriverWantsThem) {
  struct Case {
    const char* name;
    bool newlineReturns;
    std::function<void()> steps;
    const char* bytes;
  } cases[] = {
      // The driver adds the CR itself: CR LF from us would reach the terminal as CR CR LF.
      {"next row, driver adds CR", true, [] { WriteText("a\r\nb"); Flush(); }, "a\nb"},
      {"next row, raw driver", false, [] { WriteText("a\r\nb"); Flush(); }, "a\r\nb"},
      {"scroll, driver adds CR", true,
       [] { GotoXY(1, 25); WriteText("z\r\n"); Flush(); }, "\x1b[25Hz\n"},
      {"scroll, raw driver", false,
       [] { GotoXY(1, 25); WriteText("z\r\n"); Flush(); }, "\x1b[25Hz\r\n"},
  };
  for (const Case& c : cases) {
    TerminalKind kind;
    kind.newlineReturns = c.newlineReturns;
    EXPECT_EQ(BytesSentOn(kind, c.steps), c.bytes) << c.name;
  }
}

// Without back-colour erase an erase shows the terminal's own background,
// not the black of the DOS screen: blanks go out as spaces.
TEST(DeviceOutput, WithoutBackColourEraseBlanksArePainted) {
  TerminalKind noBce;
  noBce.backColourErase = false;
  const std::string text = BytesSentOn(noBce, [] { WriteText("ab"); Flush(); });
  EXPECT_EQ(text, "\x1b[0;37;40mab" + std::string(78, ' ') + "\x1b[1;3H");

  // The rows not reached yet are painted before the program waits for a
  // key, once; every cell of the screen is then black.
  const std::string waited = BytesSentOn(noBce, [] { WriteText("ab\r\n"); ReadKey(); }, "x");
  EXPECT_EQ(Count(waited, "\x1b[K") + Count(waited, "\x1b[2J"), 0u);
  EXPECT_EQ(Count(waited, " "), 78u + 24u * 80u);

  // A scroll brings in a row of the terminal's own colours: painted too.
  const std::string scrolled = BytesSentOn(noBce, [] {
    GotoXY(1, 25);
    WriteText("z\r\ny");
    Flush();
  });
  EXPECT_TRUE(scrolled.ends_with("z" + std::string(79, ' ') + "\r\ny" + std::string(79, ' ') +
                                 "\x1b[25;2H"))
      << scrolled;
}

TEST(DeviceOutput, ATallerTerminalScrollsOnlyTheModelsRows) {
  TerminalKind taller;
  taller.rows = 40;
  taller.columns = 100;
  const std::string text = BytesSentOn(taller, [] {
    GotoXY(1, 25);
    WriteText("z\r\n");
    Flush();
    RestoreTerminal();
  });
  // The region before the first scroll, given back at the exit with the
  // cursor kept where it is.
  const std::size_t region = text.find("\x1b[1;25r");
  ASSERT_NE(region, std::string::npos) << text;
  EXPECT_LT(region, text.rfind('\n'));  // before the line feed that scrolls
  EXPECT_NE(text.find("\x1b[0m\x1b" "7\x1b[r\x1b" "8\x1b[?25h"), std::string::npos) << text;
  // Wider than the model: no erase would stop at the model's edge.
  EXPECT_EQ(Count(text, "\x1b[K"), 0u);
}

// After a resize the terminal is cleared to its own colours and the whole
// model painted again; on fewer rows the part with the cursor's row.
TEST(DeviceOutput, AResizeRepaintsTheModelWithTheCursorsRowInView) {
  const std::string text = BytesSentOn(TerminalKind{}, [] {
    GotoXY(1, 3);
    WriteText("top");
    GotoXY(1, 20);
    WriteText("cursor row");
    Flush();
    ResizeTerminalForTest(40, 10);
    Flush();
  });
  const std::size_t repaint = text.find("\x1b[0m\x1b[H\x1b[2J");
  ASSERT_NE(repaint, std::string::npos) << text;
  const std::string after = text.substr(repaint);
  EXPECT_EQ(after.find("top"), std::string::npos) << "row 3 is above the view";
  EXPECT_NE(after.find("cursor row"), std::string::npos);
  // Model row 20 on the bottom row, the cursor after its text.
  EXPECT_TRUE(after.ends_with("\r\ncursor row\x1b[K")) << after;
}

}  // namespace
