// The wine that runs a Windows program as Windows itself would start it.
#pragma once

#include <string>

namespace testsupport {

// wine64 for a 64-bit program (Debian keeps it in /usr/lib/wine), wine for
// a 32-bit one; empty when that wine is not installed. Once 32-bit wine is
// installed, `wine` is its loader, which starts a 64-bit program through
// start.exe: start.exe then shares the program's console, and the program
// never sees a console window of its own.
std::string WineLoaderFor(const std::string& exe);

}  // namespace testsupport
