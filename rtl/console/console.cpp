#include "rtl/console/console.h"

#include "rtl/before_wait.h"
#include "rtl/console/keyboard.h"
#include "rtl/console/outbuf.h"
#include "rtl/console/plain_renderer.h"
#include "rtl/console/screen.h"
#include "rtl/console/terminal_change.h"
#include "rtl/console/terminal_renderer.h"
#include "rtl/console/tty.h"
#include "rtl/ctrlbreak.h"
#include "rtl/runerror.h"

namespace rtl::console {
namespace {

Renderer renderer;
TerminalOutput terminalOutput;  // as last found, for a resize that gives no size
int outputFd = tty::kOutputFd;

// Before the run sleeps on another program, what it wrote is on the screen.
void ShowBeforeWait() { Show(false); }

}  // namespace

void StartConsole(const ConsoleSetup& setup) {
  terminalOutput.columns = setup.terminalColumns > 0 ? setup.terminalColumns : setup.width;
  terminalOutput.rows = setup.terminalRows > 0 ? setup.terminalRows : setup.height;
  terminalOutput.backColourErase = setup.backColourErase;
  terminalOutput.newlineReturns = setup.newlineReturns;
  terminalOutput.abilities = setup.abilities;
  terminalOutput.strayRow = setup.strayRow;
  terminalOutput.strayColumns = setup.strayColumns;
  outputFd = setup.outFd;
  switch (setup.rendering) {
    case Rendering::None: renderer = Renderer{}; break;
    case Rendering::Plain:
      renderer = StartPlainRenderer(setup.outIsTerminal && !setup.newlineReturns);
      break;
    case Rendering::Terminal: renderer = StartTerminalRenderer(terminalOutput); break;
  }
  ResetScreen(setup.width, setup.height, renderer.hooks);
  OutStart(setup.outFd);
  KeyboardStart(setup.inFd, setup.inIsTerminal);
  SetBeforeWait(ShowBeforeWait);
}

void FinishRendering() {
  if (renderer.finish != nullptr) renderer.finish();
  renderer = Renderer{};
}

void Show(bool beforeWait) {
  if (renderer.flush == nullptr) return;
  if (TakeTerminalChange()) {
    // After a stop the driver's output mode may be another.
    terminalOutput.newlineReturns = tty::NewlineReturns(outputFd);
    int columns = terminalOutput.columns;
    int rows = terminalOutput.rows;
    tty::WindowSize(outputFd, columns, rows);
    TerminalChanged(columns, rows);
  }
  SetInOutRes(renderer.flush(beforeWait), CauseInStandardOutput());
}

void TerminalChanged(int columns, int rows) {
  if (renderer.terminalChanged == nullptr) return;
  terminalOutput.columns = columns;
  terminalOutput.rows = rows;
  renderer.terminalChanged(terminalOutput);
}

bool WaitForKey(Key& key) {
  for (;;) {
    switch (NextKey(key)) {
      case KeyRead::Got: return true;
      case KeyRead::End: return false;
      case KeyRead::Break: HonourBreak(); break;
      case KeyRead::TerminalChanged: Show(true); break;  // the picture again, for the new size
    }
  }
}

void HonourBreak() {
  if (!BreakPending) return;
  BreakPending = 0;
  DiscardKeys();
  for (char c : {'^', 'C', '\r', '\n'}) PutChar(static_cast<unsigned char>(c));
  if (renderer.flush != nullptr) renderer.flush(false);
  Halt(kBreakExitCode);
}

bool WritesBlocked() {
  HonourBreak();
  return InOutRes != 0;
}

}  // namespace rtl::console
