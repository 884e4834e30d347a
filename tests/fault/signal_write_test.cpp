// Signals delivered while KORVELLA.DAT is being written: SIGTERM, SIGHUP and
// SIGINT with none, one or two of the file's three blocks on the disk (the
// writes are slowed down), and every other signal that ends a process with
// one block there. Whatever the moment, the earlier file (or none) stands,
// never a mix, no temporary file is left, and the run ends the way that
// signal ends it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tests/fault/parallel_cases.h"
#include "tests/fault/run_outcome.h"
#include "tests/fault/sample_addon.h"
#include "tests/support/spawn_run.h"
#include "tests/support/addon_dir.h"

namespace {

using faulttool::SampleAddon;

constexpr off_t kBlock = 128;
// Long enough to be sure of landing inside a pause, short enough for CI.
constexpr const char* kSlowWrites = "KORV_WRITE_DELAY_MS=200";

struct SignalCase {
  int sig;
  int blocksOnDisk;  // of the new file when the signal comes
  bool earlierDat;
};

std::string SignalName(int sig) {
  const char* abbreviation = sigabbrev_np(sig);
  return abbreviation != nullptr ? abbreviation : "signal " + std::to_string(sig);
}

std::string NameOf(const SignalCase& c) {
  return SignalName(c.sig) + " with " + std::to_string(c.blocksOnDisk) +
         " blocks written" + (c.earlierDat ? ", earlier KORVELLA.DAT" : ", no earlier file");
}

enum class Sent { Yes, MomentNeverCame, Refused };

// Waits until the temporary file holds exactly that many blocks, then sends
// the signal. qemu-user, which runs a cross build's programs here, keeps
// the highest real-time signals for itself: kill refuses them (EINVAL).
Sent SignalAtBlock(const SampleAddon& addon, pid_t pid, const SignalCase& c) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(testsupport::kGuardMs);
  while (std::chrono::steady_clock::now() < deadline) {
    const auto temp = addon.FindTemporaryFile();
    if (temp && temp->size == c.blocksOnDisk * kBlock) {
      return ::kill(pid, c.sig) == 0 || errno != EINVAL ? Sent::Yes : Sent::Refused;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return Sent::MomentNeverCame;
}

// The problems of one case; `refused` set, and no problem, where the
// system would not send the signal.
std::vector<std::string> RunSignalCase(const SignalCase& c, const SampleAddon& addon,
                                       const std::string& cwd, bool& refused) {
  std::vector<std::string> problems;
  addon.Lay(c.earlierDat);
  testsupport::Command command{addon.Program(), {}, cwd, faulttool::kTypedAnswers, {kSlowWrites}};
  testsupport::Started started = testsupport::Start(command);
  const Sent sent = SignalAtBlock(addon, started.pid, c);
  const testsupport::RunResult run = testsupport::Finish(started);
  refused = sent == Sent::Refused;
  if (refused) return problems;
  if (sent == Sent::MomentNeverCame) problems.push_back("the moment never came");

  const faulttool::DirCheck dir = faulttool::CheckAddonAfterRun(addon, c.earlierDat);
  problems.insert(problems.end(), dir.problems.begin(), dir.problems.end());
  const auto earlier = c.earlierDat ? faulttool::DatState::Earlier : faulttool::DatState::Absent;
  if (dir.dat != earlier) problems.push_back("the new file took the name although the run ended");
  if (dir.cfxLeft) problems.push_back("KORVELLA.CFX left");

  const faulttool::ScreenView view = faulttool::ViewOf(run.out);
  if (view.verified) problems.push_back("\"Verified\" shown");
  if (view.runError || view.strayRunErrorText) problems.push_back("a run-time error line");
  if (c.sig == SIGINT) {
    if (run.exitCode != 255) problems.push_back("Ctrl-C must end the run with 255");
  } else if (run.signal != c.sig) {
    problems.push_back("not ended by the signal itself");
  }
  if (!problems.empty()) problems.push_back(faulttool::Describe(run));
  return problems;
}

TEST(SignalsDuringTheWrite, LeaveTheEarlierFileOrNoneAndEndAsTheSignalSays) {
  std::vector<SignalCase> cases;
  for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
    for (const int blocks : {0, 1, 2}) {
      for (const bool earlier : {true, false}) cases.push_back({sig, blocks, earlier});
    }
  }
  for (const int sig : {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGSYS,
                        SIGPOLL, SIGPWR, SIGABRT, SIGSEGV, SIGRTMIN, SIGRTMAX}) {
    cases.push_back({sig, 1, true});
  }
  // Several of them dump core by default: not into the test's directories.
  rlimit before{};
  getrlimit(RLIMIT_CORE, &before);
  rlimit soft{0, before.rlim_max};
  setrlimit(RLIMIT_CORE, &soft);
  const testsupport::AddonDir elsewhere;
  std::vector<std::vector<std::string>> problems(cases.size());
  std::vector<char> refused(cases.size(), 0);
  faulttool::RunCasesInParallel(cases.size(), KORVCONV_FAULT_BIN,
                                [&](std::size_t i, SampleAddon& addon) {
                                  bool r = false;
                                  problems[i] = RunSignalCase(cases[i], addon, elsewhere.path(), r);
                                  refused[i] = r;
                                });
  std::size_t passed = 0;
  std::string notSent;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    if (refused[i] != 0) {
      notSent.append(" ").append(SignalName(cases[i].sig));
    } else if (problems[i].empty()) {
      ++passed;
    } else {
      std::string all;
      for (const std::string& p : problems[i]) all += "\n  " + p;
      ADD_FAILURE() << NameOf(cases[i]) << ":" << all;
    }
  }
  setrlimit(RLIMIT_CORE, &before);
  std::printf("signals during the write: %zu cases run, %zu passed\n", cases.size(), passed);
  if (!notSent.empty()) {
    GTEST_SKIP() << passed << " of " << cases.size() << " cases passed; this system refuses to "
                 << "send" << notSent << " (kill: EINVAL; qemu-user keeps the highest "
                 << "real-time signals for itself)";
  }
}

}  // namespace
