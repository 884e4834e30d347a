// Runs a program for the fault tests without a fork of the (threaded) test
// process: posix_spawn, standard input from a string, standard output and
// error kept in memory files, a time limit. Several runs may go on at once
// from different threads.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/addon_dir.h"

namespace faulttool {

struct Command {
  std::string program;
  std::vector<std::string> args;  // after argv[0]
  std::string cwd;                // empty: the test's own
  std::string input;              // fed to standard input, which then ends
  std::vector<std::string> env;   // "NAME=value", added to (or replacing) the test's own
};

// Standard streams other than the piped input and the memory file.
struct Streams {
  bool inputClosed = false;
  std::string inputPath;  // opened read-only as standard input
  bool outputClosed = false;
  int outputFd = -1;  // standard output on this descriptor (the test keeps it)
};

// A program that has been started and not yet waited for.
struct Started {
  pid_t pid = -1;
  int outFd = -1;
  int errFd = -1;
};

Started Start(const Command& command, const Streams& streams = {});  // pid -1 when it could not be started
// Waits for the end (killing the program after timeoutMs) and collects what
// it wrote; exitCode -1 and signal set when a signal ended it.
testsupport::RunResult Finish(Started& started, int timeoutMs = 30000);
testsupport::RunResult Run(const Command& command, int timeoutMs = 30000);

}  // namespace faulttool
