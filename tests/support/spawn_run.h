// Runs a program for the tests without a fork of the (threaded) test
// process: posix_spawn, standard input from a string fed while the program
// runs, standard output and error kept in memory files, a time limit.
// Several runs may go on at once from different threads.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/addon_dir.h"
#include "tests/support/event_guard.h"

namespace testsupport {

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
  int inFd = -1;           // the writing end of standard input, while input is left
  std::string inputLeft;   // what the pipe could not take at the start
};

// What a child is started with, all made before it exists (a forked child of
// a threaded test must not allocate): this process's environment with
// `changes` applied ("NAME=value" adds or replaces, a bare "NAME" removes),
// the full name of a program found on PATH (the name itself when it holds a
// '/' or is not found), and the NULL-ended pointers execve takes.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& changes);
std::string ProgramOnPath(const std::string& name);
std::vector<char*> ExecPointers(std::vector<std::string>& strings);

Started Start(const Command& command, const Streams& streams = {});  // pid -1 when it could not be started
// Waits for the end (killing the program after timeoutMs) and collects what
// it wrote; exitCode -1 and signal set when a signal ended it.
RunResult Finish(Started& started, int timeoutMs = kGuardMs);
RunResult Run(const Command& command, int timeoutMs = kGuardMs);

}  // namespace testsupport
