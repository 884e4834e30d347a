// Whether a process of the test has stopped itself (SIGSTOP at a step of
// the fault seam), as /proc tells it. POSIX only.
#pragma once

#include <sys/types.h>

#include <fstream>
#include <string>

namespace faulttool {

// 'T' (stopped) in /proc/<pid>/stat.
inline bool IsStopped(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'T';
}

}  // namespace faulttool
