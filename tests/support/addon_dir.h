// A throw-away add-on directory with its own copy of korvconv, and a way to
// run that copy with piped input. The program works on the directory its own
// file is in, so every test gets a copy, never a link.
#pragma once

#include "tests/support/event_guard.h"

#include <string>
#include <vector>

#include "tests/support/run_result.h"
#include "tests/support/scratch_dir.h"

namespace testsupport {

class AddonDir : public ScratchDir {
 public:
  AddonDir() : ScratchDir("test") {}

  // Copies the built korvconv into the directory; returns its path.
  std::string InstallProgram(const std::string& name = "korvconv") const;
};

// Runs program with stdin fed from `input` (then closed) and stdout/stderr
// captured, in directory `cwd`; kills it after timeoutSeconds.
RunResult RunPiped(const std::string& program, const std::string& cwd, const std::string& input,
                   const std::vector<std::string>& extraEnv = {}, int timeoutSeconds = kGuardMs / 1000,
                   const std::vector<std::string>& args = {});

}  // namespace testsupport
