// What a console is started with: its descriptors, the renderer, the model's
// and the terminal's sizes, and what the terminal does with erases and line
// feeds. The start-up finds these out from the system; tests give their own.
#pragma once

#include <cstdint>

#include "rtl/console/terminal_abilities.h"

namespace rtl::console {

// None: the model only; Plain: rows of text; Cells: the console device
// drawn cell by cell.
enum class Rendering : std::uint8_t { None, Plain, Cells };

struct ConsoleSetup {
  int inFd = 0;
  bool inIsTerminal = false;
  int outFd = 1;
  bool outIsTerminal = false;
  Rendering rendering = Rendering::None;
  int width = 80;  // the model's size
  int height = 25;
  int terminalColumns = 0;  // the terminal's; 0: the model's
  int terminalRows = 0;
  bool backColourErase = true;  // the terminal's erases fill with the background
  bool newlineReturns = false;  // the driver sends LF as CR LF
  TerminalAbilities abilities;  // what else the terminal's description lists
  // Cells the start-up wrote on before the renderer began (its question to
  // the terminal): row strayRow from column 1, strayColumns of them; none
  // when strayRow is 0.
  int strayRow = 0;
  int strayColumns = 0;
};

}  // namespace rtl::console
