// Runs a program once the way a sysop runs korvconv, and measures the run:
// through pipes (the keys come from a pipe, the screen goes to /dev/null)
// or in an 80x25 pseudo-terminal, where the keys are typed once the screen
// asks for them.
#pragma once

#include <sys/resource.h>

#include <string>
#include <vector>

namespace bench {

// A key sequence typed once `shownText` has appeared in the output (after
// the previous step's text).
struct TypedStep {
  std::string shownText;
  std::string keys;
};

// The answers of a full conversion: a handle at the prompt, a key at the
// pause.
std::vector<TypedStep> ConversionAnswers();

struct ChildRun {
  bool ok = false;          // started, answered and ended within the time limit
  int status = 0;           // as waitpid reports it
  double wallSeconds = 0;   // from just before the fork to the reaping
  double cpuSeconds = 0;    // user + system time of the child
  // The child's peak resident memory, as GNU time's %M reports it. It counts
  // the pages the child shared with this program between the fork and the
  // exec too, so it errs high by this program's own anonymous memory.
  long peakKiB = 0;
  std::string output;       // what the child sent to the terminal (pty runs)
};

// Standard input is a pipe holding `input`, standard output /dev/null.
ChildRun RunPiped(const std::vector<std::string>& argv, const std::string& dir,
                  const std::string& input);

// Standard input, output and error are an 80x25 pseudo-terminal with the
// given TERM; the steps are typed as their texts show.
ChildRun RunInTerminal(const std::vector<std::string>& argv, const std::string& dir,
                       const std::vector<TypedStep>& steps,
                       const std::string& term = "xterm-256color");

inline constexpr int kTerminalRows = 25;
inline constexpr int kTerminalColumns = 80;

}  // namespace bench
