// What the console's input events tell besides keys.
#pragma once

namespace rtl::win32 {

// The console window has another size: the whole model is painted again.
void NoteConsoleResized();

}  // namespace rtl::win32
