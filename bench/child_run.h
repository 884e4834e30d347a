// Runs a program once the way a sysop runs korvconv, and measures the run:
// through pipes (the keys come from a pipe, the screen goes to a pipe that
// this program reads, as `| tee log` would) or in an 80x25 pseudo-terminal,
// where the keys are typed once the screen asks for them.
#pragma once

#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

// The monotonic clock a run's wall time is taken on, in seconds; a time of
// the kernel's usage figures, in seconds.
double Now();
double Seconds(const timeval& t);

// A fresh directory under $TMPDIR (or /tmp) named after `prefix`; empty
// when none can be made.
std::filesystem::path ScratchRoot(const std::string& prefix);
// The directory `name` under `root`, holding a copy of every file of
// `sample`: korvconv works on the directory it is given, so a run has a
// copy of its own.
std::filesystem::path CopyOfSample(const std::filesystem::path& root, const std::string& name,
                                   const std::filesystem::path& sample);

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
  // The peak resident memory of the program run alone (its VmHWM just
  // before it ends), when asked for; 0 otherwise. The figure the kernel
  // keeps for the whole child would count this program's own pages too,
  // which the child holds between the fork and the exec.
  long peakKiB = 0;
  std::string output;       // what the child wrote to its standard output
};

enum class Peak : std::uint8_t { NotMeasured, Measured };

// Standard input is a pipe holding `input`, standard output a pipe read to
// its end. Measuring the peak stops the child once at its exit (through
// ptrace), so its times are not for comparison then.
ChildRun RunPiped(const std::vector<std::string>& argv, const std::string& dir,
                  const std::string& input, Peak peak = Peak::NotMeasured);

// Standard input, output and error are an 80x25 pseudo-terminal with the
// given TERM, which answers a request for the cursor's position as a UTF-8
// terminal answers the start-up's; the steps are typed as their texts show.
ChildRun RunInTerminal(const std::vector<std::string>& argv, const std::string& dir,
                       const std::vector<TypedStep>& steps,
                       const std::string& term = "xterm-256color");

inline constexpr int kTerminalRows = 25;
inline constexpr int kTerminalColumns = 80;

}  // namespace bench
