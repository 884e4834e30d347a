// Locales the tests make for the program with localedef, in a directory
// of their own (LOCPATH).
#pragma once

#include <string>

namespace testsupport {

// Compiles the locale `source` in the character set `charmap` into the
// locale directory `path`; false when localedef refuses. The files are
// made in the byte order of the machine this test program runs on, which
// reads them: under qemu-user the shell, and with it localedef, is the
// build machine's own.
bool MakeLocale(const std::string& source, const std::string& charmap, const std::string& path);

}  // namespace testsupport
