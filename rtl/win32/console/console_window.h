// A console window that Windows opened for this program alone (it was
// started by a double-click) closes the moment the program ends, taking the
// listing with it: the program then waits for a key first.
#pragma once

namespace rtl::win32 {

// True when this process is the only one attached to its console.
bool ConsoleIsOurOwn();

// When the console is our own and keys come from it: one line saying so,
// then a wait for a key. Otherwise nothing.
void KeepWindowUntilKey();

}  // namespace rtl::win32
