// A renderer shows the screen model on the standard output: the console
// renderer on the console device, cell by cell, the plain one as lines of
// text.
#pragma once

#include "rtl/console/screen.h"
#include "rtl/doserror.h"

namespace rtl::console {

struct DeviceOutput;

struct Renderer {
  ScreenHooks hooks;
  // Makes the output show the model and sends it. Before a wait for a key
  // the plain renderer also shows the row so far (the prompt).
  // Answers kOk, or the DOS code of a failed write.
  dos::DosCode (*flush)(bool beforeWait) = nullptr;
  // The last output at exit; must be safe in a signal handler.
  void (*finish)() = nullptr;
  // The terminal was resized, or is ours again after a stop: what it shows
  // is unknown, so the next flush clears it and paints the whole model.
  void (*terminalChanged)(const DeviceOutput& terminal) = nullptr;
};

}  // namespace rtl::console
