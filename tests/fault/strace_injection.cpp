/*
 * Builds strace's injecting command line and tries it out on `true` to learn whether it works
 * here.
 */
#include "tests/fault/strace_injection.h"

#include "tests/support/spawn_run.h"

namespace faulttool {

std::vector<std::string> StraceInjecting(const std::string& injection) {
  // "fsync:error=EIO" gives "fsync"; with no colon, npos keeps the whole text.
  const std::string call = injection.substr(0, injection.find(':'));
  return {testsupport::ProgramOnPath("strace"), "-f", "-qq", "-o", "/dev/null",
          "-e", "trace=" + call, "-e", "inject=" + injection};
}

bool StraceCanInject(const std::string& injection, std::string& why) {
  std::vector<std::string> words = StraceInjecting(injection);
  testsupport::Command probe{words.front(), {words.begin() + 1, words.end()}, {}, {}, {}};
  probe.args.push_back(testsupport::ProgramOnPath("true"));
  const testsupport::RunResult result = testsupport::Run(probe);
  // Filled in on success too, so it counts only when the result is false.
  why = "strace cannot trace and inject here: " + result.err;
  return result.exitCode == 0;
}

}  // namespace faulttool
