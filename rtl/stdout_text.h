// Plain text on the process's standard output, bypassing the console: for
// what is printed before the console starts (the --help and --version texts).
#pragma once

#include <string_view>

namespace rtl {

// Writes the bytes as they are, retrying short writes; output that the
// stream refuses (a closed pipe, a full disk) is dropped.
void WriteStdout(std::string_view text);

}  // namespace rtl
