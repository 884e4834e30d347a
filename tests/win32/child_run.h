// Starting a program as Windows does, its standard input from a pipe that
// holds the given bytes and its standard output and error collected apart.
// Several runs may go on at once from different threads.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

namespace win32test {

struct ChildResult {
  int exitCode = -1;
  std::string output;
  std::string error;
};

struct ChildRun {
  std::vector<std::string> args;  // after the program's name on its command line, each quoted
  std::vector<std::string> env;   // "NAME=value", added to this process's environment
  int timeoutMs = -1;             // a child still running then is ended, exit code -1; -1: none
  // For runs that must meet at one step: `ready` (an event) is set once the
  // output holds `readyWhen`, and the input is written only once `go` (an
  // event) is set. Null: no such step.
  HANDLE ready = nullptr;
  std::string readyWhen = {};
  HANDLE go = nullptr;
  // An inheritable handle of ours (a file, a pipe) that the child reads as
  // its standard input instead of a pipe holding `input`; it stays ours,
  // open, so that the next child can read on from where this one stopped.
  void* sharedInput = nullptr;
};

// args follow the program's name on its command line, each quoted.
ChildResult RunChild(const std::filesystem::path& program, const std::string& input,
                     const std::filesystem::path& workingDir,
                     const std::vector<std::string>& args = {});
ChildResult RunChild(const std::filesystem::path& program, const std::string& input,
                     const std::filesystem::path& workingDir, const ChildRun& how);

}  // namespace win32test
