// The part of the exit sequence that is the same on every system: the
// registry of clean-ups and the run of the program's body under it. The
// clean-ups run from a signal handler on Linux and from the console
// handler's thread on Windows, so the registry is plain storage and a
// lock-free count that only grows after the slot is filled.
#include <array>
#include <atomic>
#include <string_view>

#include "rtl/console/console_device.h"
#include "rtl/diagnostic.h"
#include "rtl/exitseq.h"
#include "rtl/exitseq_system.h"
#include "rtl/runerror.h"
#include "rtl/stdout_text.h"

namespace rtl {
namespace {

constexpr int kMaxCleanups = 8;
std::array<volatile CleanupFn, kMaxCleanups> cleanups{};
std::atomic<int> cleanupCount{0};
static_assert(std::atomic<int>::is_always_lock_free, "the count is read by signal handlers");

// The run-time error line ends as the lines before it: CR LF on a terminal
// (its mode given back by now, as the screen left it); LF in a pipe or a
// file, as the plain rows of the screen.
std::string_view RunErrorLineEnd() {
  return console::device::IsDevice(console::device::kStandardOutput) ? "\r\n" : "\n";
}

}  // namespace

void AtExitSequence(CleanupFn fn) {
  const int count = cleanupCount.load();
  for (int i = 0; i < count; ++i) {
    if (cleanups[static_cast<std::size_t>(i)] == fn) return;
  }
  // A clean-up left out would leave what it guards behind without a word:
  // the run ends here instead, before the caller makes anything to clean up.
  if (count == kMaxCleanups) RaiseRunError(kUnexpectedFailureCode);
  cleanups[static_cast<std::size_t>(count)] = fn;
  cleanupCount.store(count + 1);
}

void RemoveExitCleanup(CleanupFn fn) {
  const int count = cleanupCount.load();
  for (int i = 0; i < count; ++i) {
    if (cleanups[static_cast<std::size_t>(i)] != fn) continue;
    for (int j = i; j + 1 < count; ++j) {
      cleanups[static_cast<std::size_t>(j)] = cleanups[static_cast<std::size_t>(j + 1)];
    }
    cleanupCount.store(count - 1);
    return;
  }
}

void RunExitCleanups() {
  // Each entry comes off before it runs, so a signal or the console
  // handler's thread arriving during the sequence never runs one twice.
  for (;;) {
    const int left = cleanupCount.fetch_sub(1) - 1;
    if (left < 0) {
      cleanupCount.fetch_add(1);
      return;
    }
    CleanupFn fn = cleanups[static_cast<std::size_t>(left)];
    if (fn != nullptr) fn();
  }
}

int RunProgram(void (*body)(), std::string_view programName, void (*leftBehind)()) {
  int code = 0;
  bool reportLine = false;
  std::uint32_t place = 0;
  // Why the run ended, for standard error: a run-time error, or an exit
  // that says so.
  bool explain = false;
  ErrorCause cause;
  try {
    body();
  } catch (const ProgramExit& exit) {
    code = exit.code();
    explain = exit.cause().reason != nullptr;
    cause = exit.cause();
  } catch (const RunError& error) {
    code = error.code();
    place = error.place();
    reportLine = true;
    explain = true;
    cause = error.cause();
  } catch (...) {
    code = kUnexpectedFailureCode;
    reportLine = true;
    explain = true;
  }
  {
    // A termination that arrives now is held until the sequence is done,
    // and then ends the run as it would have.
    const TerminationHeld held;
    RunExitCleanups();
    if (reportLine) {
      const RunErrorLine line = FormatRunError(code, place, RunErrorLineEnd());
      WriteStdout(std::string_view(line.text, static_cast<std::size_t>(line.length)));
    }
    // After the screen's last line and the run-time error line, so a
    // terminal shows it below them.
    if (explain && !programName.empty()) {
      WriteDiagnostic(programName, PartsOf(cause, reportLine ? code : 0));
      if (reportLine && leftBehind != nullptr) leftBehind();
    }
  }
  AfterExitSequence();
  return code;
}

}  // namespace rtl
