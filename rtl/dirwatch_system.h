// What each system's watch gives the shared sleep (dirwatch.cpp).
#pragma once

#include "rtl/dirwatch.h"

namespace rtl::dirwatch {

// False once a test turned the watch off: WatchEntry makes none.
extern bool available;

// A watch of the file is in place.
bool Watching();
// Waits up to ms for the watched file to change; a Ctrl-C ends it early.
Woken WaitForWatchedFile(int ms);

}  // namespace rtl::dirwatch
