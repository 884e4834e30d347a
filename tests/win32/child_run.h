// Starting a program as Windows does, its standard input from a pipe that
// holds the given bytes and its standard output and error collected apart.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace win32test {

struct ChildResult {
  int exitCode = -1;
  std::string output;
  std::string error;
};

// args follow the program's name on its command line, each quoted.
ChildResult RunChild(const std::filesystem::path& program, const std::string& input,
                     const std::filesystem::path& workingDir,
                     const std::vector<std::string>& args = {});

}  // namespace win32test
