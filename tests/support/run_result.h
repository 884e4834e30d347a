// What a run of a program left for a test to look at, on either system.
#pragma once

#include <string>

namespace testsupport {

struct RunResult {
  int exitCode = -1;   // the exit code, or -1 when killed by a signal
  int signal = 0;      // the signal that ended it, if any
  std::string out;     // everything written to standard output
  std::string err;
};

}  // namespace testsupport
