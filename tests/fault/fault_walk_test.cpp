// Every file operation of a whole conversion made to fail in turn, on
// POSIX: the k-th call of one operation, for k = 1, 2, ... up to the first
// run that the fault no longer reaches, with each errno the operation can
// really give, over the sample with and without an earlier KORVELLA.DAT
// and one written in place. The cases and the checks are those of both
// systems (fault_walk.h); the errnos, their DOS codes and the runs are
// POSIX's own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "rtl/dosfile.h"
#include "rtl/posix/doserror.h"
#include "rtl/posix/sys.h"
#include "tests/fault/as_nobody.h"
#include "tests/fault/fault_setting.h"
#include "tests/fault/fault_walk.h"
#include "tests/fault/run_outcome.h"
#include "tests/fault/sample_addon.h"
#include "tests/support/addon_dir.h"
#include "tests/support/spawn_run.h"

namespace {

using faulttool::LeftOut;
using faulttool::OpFaults;
using faulttool::SampleAddon;
using faulttool::Sample;
using faulttool::Stage;
using faulttool::Struck;
using faulttool::WalkCase;
using rtl::sys::Op;

const std::vector<OpFaults> kWalk = {
    {Op::Open, {ENOENT, EACCES, EMFILE, ENOSPC, EROFS, EIO}},
    {Op::Read, {EIO}},
    {Op::Write, {ENOSPC, EIO, EROFS}},
    {Op::Fsync, {EIO, ENOSPC, EROFS}},
    {Op::DirFsync, {EIO, ENOSPC, EROFS, EINVAL}},
    {Op::Close, {EIO, ENOSPC}},
    {Op::Rename, {ENOENT, EACCES, ENOSPC, EROFS, EIO}},
    {Op::Unlink, {ENOENT, EACCES, EROFS, EIO}},
    {Op::Search, {ENOENT, EACCES, EMFILE, EIO}},
    {Op::LockCreate, {ENOENT, EACCES, EMFILE, ENOSPC, EROFS, EIO}},
    {Op::Attr, {EPERM, ENOSYS, EROFS, EIO}},
    {Op::ReadLink, {ENOENT, EACCES}},
    {Op::Xattr, {ENOTSUP, EPERM, EIO}},
    {Op::Truncate, {EIO, EROFS}},
    {Op::Lock, {ENOLCK, EWOULDBLOCK}},
};

const std::vector<LeftOut> kLeftOut = {
    {Op::Watch, false, "the lock wait's watch calls inotify itself, outside the table"},
    {Op::Console, false, "the console calls the terminal itself, outside the table"},
};

int DosCodeFor(Op op, int err, Stage stage) {
  switch (err) {
    case ENOENT: return 2;  // the directory is there; only the file is missing
    case EMFILE: return 4;
    case EACCES:
    case EPERM: return 5;
    case ENOSPC: return 101;
    case EROFS: return 150;
    case EIO: return faulttool::ReadsData(op, stage) ? 161 : 160;
    default: return -1;
  }
}

constexpr mode_t kInPlaceMode = 0666;

// After the rename the directory is flushed: a file system that offers no
// flush for it has still taken the rename, so that refusal ends no run.
bool DirectoryFlushMayFail(const WalkCase& c) {
  return c.fault.op == Op::DirFsync && (c.fault.err == EROFS || c.fault.err == EINVAL);
}

// An owner, mode or extended attribute the new file cannot be given, the
// way a file system that keeps none refuses it: the earlier file is written
// in place instead.
bool WrittenInPlaceInstead(const WalkCase& c) {
  if (c.fault.op == Op::Xattr) return true;
  return c.fault.op == Op::Attr && rtl::dos::RefusedAsKeptByNone(c.fault.err);
}

bool GoesOnPast(const WalkCase& c) { return DirectoryFlushMayFail(c) || WrittenInPlaceInstead(c); }

// A search that says the earlier file is gone rightly gives the new one the
// mode of a new file; otherwise the new file has the earlier file's mode.
void CheckModeKept(const Struck& s, const SampleAddon& addon, std::vector<std::string>& problems) {
  struct stat st {};
  const mode_t earlierMode =
      s.c.sample == Sample::EarlierInPlace ? kInPlaceMode : faulttool::kEarlierDatMode;
  if (HasEarlier(s.c.sample) && s.dir.dat == faulttool::DatState::New &&
      s.c.fault.op != Op::Search && ::stat(addon.File("KORVELLA.DAT").c_str(), &st) == 0 &&
      (st.st_mode & 07777) != earlierMode) {
    problems.push_back("the earlier file's mode was not kept");
  }
}

// Lays the sample out; for the run in place, in a directory nobody may
// write in, with root's KORVELLA.DAT writable by all.
void LaySample(const SampleAddon& addon, Sample sample) {
  addon.Lay(HasEarlier(sample));
  if (sample == Sample::EarlierInPlace && !faulttool::HandToNobody(addon, kInPlaceMode)) {
    ADD_FAILURE() << "cannot hand " << addon.path() << " to nobody";
  }
}

testsupport::RunResult RunSample(const SampleAddon& addon, Sample sample, const std::string& cwd,
                                 const std::vector<std::string>& env) {
  const bool asNobody = sample == Sample::EarlierInPlace;
  testsupport::Command command;
  command.program = asNobody ? std::string("/usr/bin/setpriv") : addon.Program();
  if (asNobody) {
    command.args = {"--reuid=nobody", "--regid=nogroup", "--clear-groups", addon.Program()};
  }
  // Not the add-on directory: the program must find its files itself.
  command.cwd = asNobody ? std::string("/") : cwd;
  command.input = faulttool::kTypedAnswers;
  command.env = env;
  return testsupport::Run(command);
}

// The walk's runs of korvconv-fault, from `cwd` (or / for the run in place).
faulttool::WalkRunner Runner(const std::string& cwd, std::vector<Sample> samples) {
  faulttool::WalkRunner runner;
  runner.program = KORVCONV_FAULT_BIN;
  runner.programName = "korvconv";
  runner.samples = std::move(samples);
  runner.run = [cwd](Sample sample, const std::string& setting, const SampleAddon& addon) {
    LaySample(addon, sample);
    std::vector<std::string> env;
    if (!setting.empty()) env.push_back("KORV_FAULT=" + setting);
    return RunSample(addon, sample, cwd, env);
  };
  runner.picks = faulttool::EveryCall;
  runner.rules = {DosCodeFor, GoesOnPast, CheckModeKept};
  return runner;
}

class FaultWalk : public testing::TestWithParam<OpFaults> {};

TEST_P(FaultWalk, EveryCallFailsInTurnAndNothingIsLost) {
  const OpFaults& walk = GetParam();
  const testsupport::AddonDir elsewhere;  // the current directory of every run
  std::vector<Sample> samples = {Sample::NoEarlier, Sample::Earlier};
  const char* const noRunInPlace = "no run in place (needs root, setpriv and the user nobody)";
  const bool inPlace = faulttool::RunsAsNobodyPossible();
  if (inPlace) {
    samples.push_back(Sample::EarlierInPlace);
  } else {
    std::printf("fault walk %s: %s\n", rtl::sys::OpName(walk.op), noRunInPlace);
  }
  faulttool::WalkRunner runner = Runner(elsewhere.path(), samples);
  if (!inPlace) runner.sampleLeftOut = noRunInPlace;
  faulttool::Walk(walk, runner);
}

INSTANTIATE_TEST_SUITE_P(Ops, FaultWalk, testing::ValuesIn(kWalk),
                         [](const testing::TestParamInfo<OpFaults>& param) {
                           return faulttool::WalkName(param.param);
                         });

TEST(FaultWalkCoverage, EveryOperationIsWalkedOrLeftOutForAReason) {
  const testsupport::AddonDir elsewhere;
  const faulttool::WalkRunner runner = Runner(elsewhere.path(), {});
  faulttool::CheckCoverage(kWalk, kLeftOut, faulttool::Baseline(runner, Sample::Earlier));
}

}  // namespace
