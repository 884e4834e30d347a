// Starting a program as Windows does, its standard input from a pipe that
// holds the given bytes and its standard output collected.
#pragma once

#include <filesystem>
#include <string>

namespace win32test {

struct ChildResult {
  int exitCode = -1;
  std::string output;
};

ChildResult RunChild(const std::filesystem::path& program, const std::string& input,
                     const std::filesystem::path& workingDir);

}  // namespace win32test
