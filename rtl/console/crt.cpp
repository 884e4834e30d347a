#include "rtl/console/crt.h"

#include "rtl/console/attribute.h"
#include "rtl/console/charset.h"
#include "rtl/console/charset_question.h"
#include "rtl/console/console.h"
#include "rtl/console/keyboard.h"
#include "rtl/console/line_input.h"
#include "rtl/console/outbuf.h"
#include "rtl/console/screen.h"
#include "rtl/console/console_device.h"
#include "rtl/exitseq.h"
#include "rtl/stdout_text.h"

namespace rtl::crt {
namespace {

constexpr std::uint16_t kColour80x25 = 3;
constexpr std::uint16_t kMoreThan25Rows = 0x100;

}  // namespace

using namespace rtl::console;

void ConsoleStartup() {
  ConsoleSetup setup;
  setup.inFd = device::kStandardInput;
  setup.outFd = device::kStandardOutput;
  setup.outIsTerminal = device::IsDevice(setup.outFd);
  if (!setup.outIsTerminal || !device::WindowSize(setup.outFd, setup.width, setup.height)) {
    setup.width = kDefaultWidth;
    setup.height = kDefaultHeight;
  }
  // The model's size stays; the terminal's may change under it.
  setup.terminalColumns = setup.width;
  setup.terminalRows = setup.height;
  const device::Drawing screen =
      setup.outIsTerminal ? device::HowToDraw(setup.outFd) : device::Drawing{};
  setup.rendering = screen.cellByCell ? Rendering::Cells : Rendering::Plain;
  setup.backColourErase = screen.backColourErase;
  setup.abilities = screen.abilities;
  setup.inIsTerminal = device::EnterRawMode(setup.inFd);  // fails at once on anything else
  // Keys come from a pipe, but the sysop still types at the terminal we draw
  // on: its echo would write over the screen, and Ctrl-Z must not suspend.
  if (!setup.inIsTerminal && setup.outIsTerminal) device::EnterRawMode(setup.outFd);
  setup.newlineReturns = setup.outIsTerminal ? device::NewlineReturns(setup.outFd) : true;
  // The mode goes back however the run ends, during the question too.
  AtExitSequence(RestoreTerminal);
  // Each console write is then one plain write(2).
  KeepOutputRoute(setup.outFd, setup.outIsTerminal);
  // The terminal itself says best which set it shows: asked in raw mode, so
  // that its answer is no echo, and before the first screen, which paints
  // over the question.
  bool asked = false;
  TerminalAnswer answer = TerminalAnswer::None;
  if (setup.inIsTerminal && screen.cellByCell && screen.reportsCursor) {
    answer = AskCharacterSet(setup.inFd, setup.outFd, asked);
  }
  if (asked) {
    setup.strayRow = kQuestionRow;
    setup.strayColumns = kQuestionColumns;
  }
  UseTerminalCharacterSet(answer);
  StartConsole(setup);
  if (setup.inIsTerminal || setup.outIsTerminal) {
    device::WatchTerminalChanges(setup.inIsTerminal ? setup.inFd : setup.outFd, setup.outFd,
                              setup.rendering == Rendering::Cells);
  }
}

std::string_view ConsoleKindName() { return device::ConsoleKindName(); }

void RestoreTerminal() {
  // The mode first: the output after it may be cut short (a signal handler
  // writes only what fits), the shell's line editing and echo must not be.
  device::RestoreMode();
  KeyboardFinish();
  FinishRendering();
}

void TextColor(std::uint8_t c) { SetAttr(WithBlink(WithForeground(Attr(), c), c >= 16)); }

void TextBackground(std::uint8_t c) { SetAttr(WithBackground(Attr(), c)); }

std::uint8_t TextAttr() { return Attr(); }
void SetTextAttr(std::uint8_t attr) { SetAttr(attr); }

void ClrScr() {
  HonourBreak();
  ClearWindow();
  Show(false);  // a library call of its own: the program may wait next
}

void ClrEol() {
  HonourBreak();
  ClearToEndOfRow();
}

void GotoXY(std::uint8_t x, std::uint8_t y) { MoveCursor(x, y); }
std::uint8_t WhereX() { return static_cast<std::uint8_t>(CursorX()); }
std::uint8_t WhereY() { return static_cast<std::uint8_t>(CursorY()); }

char ReadKey() {
  HonourBreak();
  if (unsigned char scan = 0; TakeHeldScan(scan)) return static_cast<char>(scan);
  Show(true);
  Key key;
  if (!WaitForKey(key)) return static_cast<char>(kEnter);
  if (key.extended) {
    HoldScan(key.scan);
    return 0;
  }
  return static_cast<char>(key.ch);
}

std::uint16_t LastMode() {
  return static_cast<std::uint16_t>(kColour80x25 | (ScreenHeight() > kDefaultHeight ? kMoreThan25Rows : 0));
}

void WriteChar(unsigned char c) {
  if (WritesBlocked()) return;
  PutChar(c);
}

void WriteText(std::string_view text) {
  if (WritesBlocked()) return;
  PutText(text);
}

void WriteLineEnd() {
  if (WritesBlocked()) return;
  PutChar('\r');
  PutChar('\n');
}

void ReadLine(String& line) {
  if (WritesBlocked()) {
    line.clear();
    return;
  }
  ReadLineInput(line);
}

void Flush() { Show(false); }

void StartConsoleForTest(const ConsoleSetup& setup) { StartConsole(setup); }

void ResizeTerminalForTest(int columns, int rows) { TerminalChanged(columns, rows); }

}  // namespace rtl::crt
