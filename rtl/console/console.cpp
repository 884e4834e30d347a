/*
 * Ties the screen model, one renderer and the keyboard together. StartConsole picks the renderer
 * and hands its hooks to the model; from then on Show pushes the model out through that renderer,
 * and WaitForKey calls Show again when the terminal changes. The renderer, device facts and output
 * descriptor are shared state here, so StartConsole has to run before the others have any effect
 * on the screen.
 */
#include "rtl/console/console.h"

#include "rtl/before_wait.h"
#include "rtl/console/keyboard.h"
#include "rtl/console/outbuf.h"
#include "rtl/console/plain_renderer.h"
#include "rtl/console/screen.h"
#include "rtl/console/terminal_change.h"
#include "rtl/console/console_renderer.h"
#include "rtl/console/console_device.h"
#include "rtl/ctrlbreak.h"
#include "rtl/runerror.h"

namespace rtl::console {
namespace {

Renderer renderer;
DeviceOutput deviceOutput;  // as last found, for a resize that gives no size
int outputFd = device::kStandardOutput;

// Before the run sleeps on another program, what it wrote is on the screen.
void ShowBeforeWait() { Show(false); }

}  // namespace

void StartConsole(const ConsoleSetup& setup) {
  // A terminal size of 0 falls back to the model's: terminalColumns 0 with width 80 gives 80.
  deviceOutput.columns = setup.terminalColumns > 0 ? setup.terminalColumns : setup.width;
  deviceOutput.rows = setup.terminalRows > 0 ? setup.terminalRows : setup.height;
  deviceOutput.backColourErase = setup.backColourErase;
  deviceOutput.newlineReturns = setup.newlineReturns;
  deviceOutput.abilities = setup.abilities;
  deviceOutput.strayRow = setup.strayRow;
  deviceOutput.strayColumns = setup.strayColumns;
  outputFd = setup.outFd;
  switch (setup.rendering) {
    case Rendering::None: renderer = Renderer{}; break;
    case Rendering::Plain:
      renderer = StartPlainRenderer(setup.outIsTerminal && !setup.newlineReturns);
      break;
    case Rendering::Cells: renderer = StartConsoleRenderer(deviceOutput); break;
  }
  // Needs the renderer chosen above, since the model takes its hooks.
  ResetScreen(setup.width, setup.height, renderer.hooks);
  OutStart(setup.outFd);
  KeyboardStart(setup.inFd, setup.inIsTerminal);
  SetBeforeWait(ShowBeforeWait);
}

void FinishRendering() {
  if (renderer.finish != nullptr) renderer.finish();
  // With the hooks empty, a later Show or TerminalChanged returns at once.
  renderer = Renderer{};
}

void Show(bool beforeWait) {
  if (renderer.flush == nullptr) return;
  if (TakeTerminalChange()) {
    // After a stop the driver's output mode may be another.
    deviceOutput.newlineReturns = device::NewlineReturns(outputFd);
    // Preset with the last known size, which stands if WindowSize finds none.
    int columns = deviceOutput.columns;
    int rows = deviceOutput.rows;
    device::WindowSize(outputFd, columns, rows);
    TerminalChanged(columns, rows);
  }
  SetInOutRes(renderer.flush(beforeWait), CauseInStandardOutput());
}

void TerminalChanged(int columns, int rows) {
  if (renderer.terminalChanged == nullptr) return;
  deviceOutput.columns = columns;
  deviceOutput.rows = rows;
  renderer.terminalChanged(deviceOutput);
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
  // Cleared first, so a nested HonourBreak returns instead of starting over.
  BreakPending = 0;
  DiscardKeys();
  for (char c : {'^', 'C', '\r', '\n'}) PutChar(static_cast<unsigned char>(c));
  if (renderer.flush != nullptr) renderer.flush(false);
  Halt(kBreakExitCode);
}

bool WritesBlocked() {
  // Comes before the error test, so a pending Ctrl-C ends the run even when InOutRes is already
  // set.
  HonourBreak();
  return InOutRes != 0;
}

}  // namespace rtl::console
