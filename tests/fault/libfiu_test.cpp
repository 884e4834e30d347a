// A second opinion from outside the process: the product binary under
// libfiu's preload, which makes every call of one C library function fail
// with a chosen errno (not only the k-th, as our own seam does). The run
// ends with the code of the first step that meets the failure, or goes on
// where that step reports through its result, and loses nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/fault/parallel_cases.h"
#include "tests/fault/run_outcome.h"
#include "tests/fault/sample_addon.h"
#include "tests/support/spawn_run.h"
#include "tests/support/addon_dir.h"

namespace {

using faulttool::DatState;
using faulttool::SampleAddon;
using faulttool::Stage;

constexpr const char* kFiuRun = "/usr/bin/fiu-run";

struct FiuCase {
  const char* failPoint;  // with failinfo, the errno it sets
  int exitCode;
  Stage stage;
  DatState dat;
  bool cfxLeft;
  bool daxLeft;
};

const FiuCase kCases[] = {
    // The first read is censor.dat's, at start-up.
    {"posix/io/rw/read,failinfo=5", 161, Stage::StartUp, DatState::Earlier, false, false},
    {"posix/io/oc/open,failinfo=24", 4, Stage::StartUp, DatState::Earlier, false, false},
    {"posix/io/oc/close,failinfo=5", 160, Stage::StartUp, DatState::Earlier, false, false},
    // A directory that cannot be listed only hides other spellings of a name.
    {"posix/io/dir/opendir,failinfo=13", 0, Stage::Verified, DatState::New, false, false},
    // One that cannot be read is a read fault, at the creation of the lock.
    {"posix/io/dir/readdir,failinfo=5", 161, Stage::Reading, DatState::Earlier, false, false},
    // The lock of KORVELLA.CFG cannot be removed.
    {"posix/io/dir/unlink,failinfo=13", 5, Stage::Reading, DatState::Earlier, true, false},
    {"posix/io/sync/fsync,failinfo=5", 160, Stage::Writing, DatState::Earlier, false, true},
    {"posix/io/dir/rename,failinfo=13", 5, Stage::Writing, DatState::Earlier, false, true},
};

TEST(UnderLibfiu, EveryCallOfOneFunctionFailsAndNothingIsLost) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "libfiu's preload cannot run beside AddressSanitizer's runtime";
#endif
#if defined(KORVCONV_STATIC)
  GTEST_SKIP() << "korvconv is linked statically here (KORV_STATIC, as in every cross build): "
                  "libfiu's preload reaches only a program that loads the C library";
#endif
  if (::access(kFiuRun, X_OK) != 0) GTEST_SKIP() << "fiu-run not installed (Debian fiu-utils)";
  const std::size_t count = std::size(kCases);
  const testsupport::AddonDir elsewhere;
  std::vector<std::vector<std::string>> problems(count);
  faulttool::RunCasesInParallel(count, KORVCONV_BIN, [&](std::size_t i, SampleAddon& addon) {
    const FiuCase& c = kCases[i];
    addon.Lay(true);
    const testsupport::Command command{
        kFiuRun,
        {"-x", "-f", "", "-c", std::string("enable name=") + c.failPoint, addon.Program()},
        elsewhere.path(),
        faulttool::kTypedAnswers,
        {}};
    const testsupport::RunResult run = testsupport::Run(command);
    const faulttool::ScreenView view = faulttool::ViewOf(run.out);
    const faulttool::DirCheck dir = faulttool::CheckAddonAfterRun(addon, true);
    std::vector<std::string>& p = problems[i];
    p = dir.problems;
    if (run.exitCode != c.exitCode) p.push_back("exit code");
    if (c.exitCode != 0 && view.runError != c.exitCode) p.push_back("no run-time error line");
    if (view.stage != c.stage) p.push_back(std::string("ended in ") + StageName(view.stage));
    if (dir.dat != c.dat) p.push_back(std::string("KORVELLA.DAT is ") + DatStateName(dir.dat));
    if (dir.cfxLeft != c.cfxLeft || dir.daxLeft != c.daxLeft) p.push_back("lock files");
    if (!p.empty()) p.push_back(faulttool::Describe(run));
  });
  for (std::size_t i = 0; i < count; ++i) {
    std::string all;
    for (const std::string& p : problems[i]) all += "\n  " + p;
    EXPECT_TRUE(problems[i].empty()) << kCases[i].failPoint << ":" << all;
  }
}

}  // namespace
