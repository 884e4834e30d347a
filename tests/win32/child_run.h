// Starting a program as Windows does, its standard input from a pipe that
// holds the given bytes and its standard output collected. Several runs may
// go on at once from different threads.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_result.h"

namespace win32test {

struct ChildResult {
  int exitCode = -1;
  std::string output;  // standard output and standard error as they came
};

ChildResult RunChild(const std::filesystem::path& program, const std::string& input,
                     const std::filesystem::path& workingDir);

// A run with standard error kept apart and `env` ("NAME=value") added to
// this process's environment; a child still running after timeoutMs is
// ended, with exit code -1.
testsupport::RunResult RunChildApart(const std::filesystem::path& program, const std::string& input,
                                     const std::filesystem::path& workingDir,
                                     const std::vector<std::string>& env, int timeoutMs);

}  // namespace win32test
