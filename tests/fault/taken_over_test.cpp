// Two runs that write root's KORVELLA.DAT in place (as nobody): the first
// is held up between its new bytes and its cut (a hung share, a stopped
// process), long enough for the second to take its lock over as stale. The
// second must not write while the first is still in the middle of its own
// write, and the first, finding its lock taken, must give up without
// cutting or touching anything of the second's: KORVELLA.DAT ends as the
// second run's whole (longer) file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/fault/as_nobody.h"
#include "tests/fault/run_outcome.h"
#include "tests/fault/sample_addon.h"
#include "tests/fault/stopped_process.h"
#include "tests/fault/strace_injection.h"
#include "tests/support/spawn_run.h"

namespace {

using faulttool::SampleAddon;

enum class HeldUp {
  StoppedAtTheCut,  // the run stops itself at its ftruncate; continued once its lock is taken
  SlowCut,          // strace holds the ftruncate for six seconds
};

struct TakenOverCase {
  const char* name;
  HeldUp heldUp;
};

const TakenOverCase kCases[] = {
    {"stopped_at_the_cut", HeldUp::StoppedAtTheCut},
    {"slow_cut", HeldUp::SlowCut},
};

// A 32-bit x86 program with 64-bit file sizes cuts with ftruncate64 (the
// "?" lets strace pass over a call the machine lacks).
constexpr const char* kSlowCut = "ftruncate,?ftruncate64:delay_enter=6s:when=1";
// The second run's handle is longer, so a cut to the first run's length
// would take the end of its file away.
constexpr const char* kFirstHandle = "arwen";
constexpr const char* kSecondHandle = "brandonthebold";

std::string AsReadersSeeIt(const std::string& bytes) { return bytes.substr(0, bytes.find('\x1a')); }

testsupport::Command AsNobody(const std::vector<std::string>& program, const std::string& keys) {
  testsupport::Command command{"/usr/bin/setpriv",
                               {"--reuid=nobody", "--regid=nogroup", "--clear-groups"},
                               "/", keys, {}};
  command.args.insert(command.args.end(), program.begin(), program.end());
  return command;
}

// Which file stands at path: its inode and change time (a new file may be
// given the inode of one just removed, not its change time); none when
// nothing stands there.
struct Standing {
  ino_t inode = 0;
  long long changedNs = 0;
  friend bool operator==(const Standing&, const Standing&) = default;
};

Standing StandingAt(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return {};
  return {st.st_ino, st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec};
}

class TakenOver : public testing::TestWithParam<TakenOverCase> {};

TEST_P(TakenOver, TheRunHeldUpInItsWriteGivesUpAndTheOtherWritesLast) {
  const TakenOverCase& c = GetParam();
  std::string why;
  if (!faulttool::RunsAsNobodyPossible()) GTEST_SKIP() << "needs root, setpriv and the user nobody";
  if (c.heldUp == HeldUp::SlowCut && !faulttool::StraceCanInject(kSlowCut, why)) {
    GTEST_SKIP() << why;
  }
  const std::string firstDat = faulttool::NewDatWithHandle(kFirstHandle);
  const std::string secondDat = faulttool::NewDatWithHandle(kSecondHandle);
  ASSERT_GT(faulttool::EarlierDat().size(), firstDat.size()) << "the first run must cut";
  ASSERT_GT(secondDat.size(), firstDat.size());
  const SampleAddon addon(c.heldUp == HeldUp::SlowCut ? KORVCONV_BIN : KORVCONV_FAULT_BIN);
  addon.Lay(true);
  ASSERT_TRUE(faulttool::HandToNobody(addon, 0666));

  testsupport::Command first;
  if (c.heldUp == HeldUp::SlowCut) {
    std::vector<std::string> traced = faulttool::StraceInjecting(kSlowCut);
    traced.push_back(addon.Program());
    first = AsNobody(traced, std::string(kFirstHandle) + "\n\n");
    first.env.push_back(faulttool::kTracedEnvironment);
  } else {
    first = AsNobody({addon.Program()}, std::string(kFirstHandle) + "\n\n");
    first.env.push_back("KORV_SIGNAL=truncate:1:SIGSTOP");
  }
  testsupport::Started firstRun = testsupport::Start(first);
  ASSERT_GT(firstRun.pid, 0);
  // Held up with its new bytes written over the earlier ones, before the cut.
  const bool heldUp = testsupport::AwaitEvent([&] {
    const std::optional<std::string> dat = addon.Read("KORVELLA.DAT");
    return dat && AsReadersSeeIt(*dat) == firstDat && addon.Has("KORVELLA.DAX") &&
           (c.heldUp != HeldUp::StoppedAtTheCut || faulttool::IsStopped(firstRun.pid));
  }, 5);
  const Standing firstLock = StandingAt(addon.File("KORVELLA.DAX"));

  testsupport::Started secondRun;
  if (heldUp) {
    // The first run's lock looks stale to the second after three seconds.
    secondRun = testsupport::Start(AsNobody({addon.Program()}, std::string(kSecondHandle) + "\n\n"));
  }
  bool lockTaken = false;
  if (c.heldUp == HeldUp::StoppedAtTheCut) {
    // The second run removed the first one's lock file (and made its own).
    lockTaken = heldUp && testsupport::AwaitEvent(
                               [&] { return StandingAt(addon.File("KORVELLA.DAX")) != firstLock; }, 5);
    ::kill(firstRun.pid, SIGCONT);
  }
  const testsupport::RunResult firstEnd = testsupport::Finish(firstRun);
  const testsupport::RunResult secondEnd =
      heldUp ? testsupport::Finish(secondRun) : testsupport::RunResult{};
  ASSERT_TRUE(heldUp) << "the first run was never held up at its cut: "
                      << faulttool::Describe(firstEnd);
  if (c.heldUp == HeldUp::StoppedAtTheCut) {
    ASSERT_TRUE(lockTaken) << "the second run never took the lock over: "
                           << faulttool::Describe(secondEnd);
  }

  EXPECT_EQ(secondEnd.exitCode, 0) << "the second run: " << faulttool::Describe(secondEnd);
  EXPECT_TRUE(faulttool::ViewOf(secondEnd.out).listed);
  // Stopped, the first run surely lost its lock; slowed down, it may also
  // have finished before the second run came to take it.
  if (c.heldUp == HeldUp::StoppedAtTheCut || firstEnd.exitCode != 0) {
    EXPECT_EQ(firstEnd.exitCode, 5) << "the first run: " << faulttool::Describe(firstEnd);
    EXPECT_NE(firstEnd.err.find(addon.File("KORVELLA.DAX") + ": another program took this lock over"),
              std::string::npos)
        << firstEnd.err;
  }
  const std::optional<std::string> dat = addon.Read("KORVELLA.DAT");
  ASSERT_TRUE(dat);
  EXPECT_EQ(*dat, secondDat) << "the second run's whole file, nothing cut away";
  struct stat st {};
  ASSERT_EQ(::stat(addon.File("KORVELLA.DAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u) << "written in place, the file is still root's";
  EXPECT_EQ(addon.Entries(),
            (std::vector<std::string>{"KORVELLA.CFG", "KORVELLA.DAT", "censor.dat", "korvconv"}))
      << "no lock or temporary file left";
}

INSTANTIATE_TEST_SUITE_P(HeldUp, TakenOver, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TakenOverCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
