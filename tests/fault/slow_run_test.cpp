// A run that is slow while it writes KORVELLA.DAT, and a second run that
// meanwhile takes its lock over as stale: the first run's flush is delayed
// by strace (a slow or loaded disk, a network share), or the run stops
// itself there as Ctrl-Z would stop it. The second run's sweep of the
// temporary files of killed runs must leave the live one alone, and the
// first run, finding its lock taken, must give up rather than put its file
// over the second's: KORVELLA.DAT is the second run's whole file.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/fault/run_outcome.h"
#include "tests/fault/sample_addon.h"
#include "tests/fault/stopped_process.h"
#include "tests/fault/strace_injection.h"
#include "tests/support/addon_dir.h"
#include "tests/support/spawn_run.h"

namespace {

using faulttool::SampleAddon;

enum class Slowness {
  SlowFlush,      // strace holds the first fsync for six seconds
  StoppedAtFlush  // the run stops itself at its first fsync, and is continued later
};

struct SlowRunCase {
  const char* name;
  Slowness slowness;
  bool earlierDat;
};

const SlowRunCase kCases[] = {
    {"slow_flush_over_an_earlier_file", Slowness::SlowFlush, true},
    {"slow_flush_of_a_new_file", Slowness::SlowFlush, false},
    {"stopped_at_the_flush", Slowness::StoppedAtFlush, true},
};

constexpr const char* kSlowFlush = "fsync:delay_enter=6s:when=1";

// Waits until the slow run holds the lock of KORVELLA.DAT and its whole new
// file stands in the temporary file, and for a stopped run until it stops.
bool HoldsItsTemporaryFile(const SampleAddon& addon, const testsupport::Started& run,
                           const SlowRunCase& c, std::size_t size) {
  return testsupport::AwaitEvent([&] {
    const auto temp = addon.FindTemporaryFile();
    return temp && static_cast<std::size_t>(temp->size) == size && addon.Has("KORVELLA.DAX") &&
           (c.slowness != Slowness::StoppedAtFlush || faulttool::IsStopped(run.pid));
  }, 5);
}

class SlowRun : public testing::TestWithParam<SlowRunCase> {};

TEST_P(SlowRun, APeerThatTakesItsLockOverLeavesItsTemporaryFileAndWritesLast) {
  const SlowRunCase& c = GetParam();
  std::string why;
  if (c.slowness == Slowness::SlowFlush && !faulttool::StraceCanInject(kSlowFlush, why)) {
    GTEST_SKIP() << why;
  }
  const std::string slowDat = faulttool::NewDatWithHandle("arwen");
  const std::string peerDat = faulttool::NewDatWithHandle("brand");
  const SampleAddon addon(c.slowness == Slowness::SlowFlush ? KORVCONV_BIN : KORVCONV_FAULT_BIN);
  addon.Lay(c.earlierDat);
  const testsupport::AddonDir elsewhere;

  testsupport::Command slow{addon.Program(), {}, elsewhere.path(), "arwen\n\n", {}};
  if (c.slowness == Slowness::SlowFlush) {
    const std::vector<std::string> strace = faulttool::StraceInjecting(kSlowFlush);
    slow.program = strace.front();
    slow.args.assign(strace.begin() + 1, strace.end());
    slow.args.push_back(addon.Program());
    slow.env = {faulttool::kTracedEnvironment};
  } else {
    slow.env = {"KORV_SIGNAL=fsync:1:SIGSTOP"};
  }
  testsupport::Started slowRun = testsupport::Start(slow);
  ASSERT_GT(slowRun.pid, 0);
  const bool holding = HoldsItsTemporaryFile(addon, slowRun, c, slowDat.size());
  testsupport::RunResult peer;
  bool temporaryLeft = false;
  if (holding) {
    // The lock of KORVELLA.DAT looks stale to the peer after three seconds.
    peer = testsupport::Run(
        testsupport::Command{addon.Program(), {}, elsewhere.path(), "brand\n\n", {}});
    temporaryLeft = addon.FindTemporaryFile().has_value();
  }
  if (c.slowness == Slowness::StoppedAtFlush) ::kill(slowRun.pid, SIGCONT);
  const testsupport::RunResult first = testsupport::Finish(slowRun);
  ASSERT_TRUE(holding) << "the slow run never held its temporary file: "
                       << faulttool::Describe(first);

  EXPECT_EQ(peer.exitCode, 0) << "the peer: " << faulttool::Describe(peer);
  EXPECT_TRUE(faulttool::ViewOf(peer.out).verified);
  if (c.slowness == Slowness::StoppedAtFlush) {
    EXPECT_TRUE(temporaryLeft) << "the peer's sweep took the stopped run's file";
  }
  // The slow run ended before the peer took its lock over (it was slow, not
  // that slow), or found its lock taken and gave up, writing nothing.
  if (first.exitCode != 0) {
    EXPECT_EQ(first.exitCode, 5) << "the slow run: " << faulttool::Describe(first);
    EXPECT_EQ(faulttool::ViewOf(first.out).runError, 5);
    EXPECT_NE(first.err.find(addon.File("KORVELLA.DAX") + ": another program took this lock over"),
              std::string::npos)
        << first.err;
  } else {
    EXPECT_TRUE(faulttool::ViewOf(first.out).verified);
  }
  const auto dat = addon.Read("KORVELLA.DAT");
  ASSERT_TRUE(dat);
  EXPECT_EQ(*dat, peerDat) << "the peer, which took the lock last, has the last word";
  EXPECT_EQ(addon.Entries(),
            (std::vector<std::string>{"KORVELLA.CFG", "KORVELLA.DAT", "censor.dat", "korvconv"}))
      << "no lock or temporary file left";
}

INSTANTIATE_TEST_SUITE_P(Cases, SlowRun, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<SlowRunCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
