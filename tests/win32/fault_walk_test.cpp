// Every file operation of a whole conversion made to fail in turn, on
// Windows under the same cases and checks as on POSIX (fault_walk.h): the
// k-th call of one operation with each Windows error its calls can give,
// over the sample with and without an earlier KORVELLA.DAT. Whatever fails,
// the run ends the way that step reports its failure, and nothing of the
// sysop's is lost or left half-written.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/fault/fault_walk.h"
#include "tests/fault/sample_addon.h"
#include "tests/support/scratch_dir.h"
#include "tests/win32/child_run.h"

namespace {

using faulttool::LeftOut;
using faulttool::OpFaults;
using faulttool::Sample;
using faulttool::SampleAddon;
using faulttool::Stage;
using faulttool::WalkCase;
using rtl::sys::Op;

constexpr int E(DWORD err) { return static_cast<int>(err); }

// The device fault first: every call fails with it (see Picks).
const std::vector<OpFaults> kWalk = {
    {Op::Open,
     {E(ERROR_IO_DEVICE), E(ERROR_FILE_NOT_FOUND), E(ERROR_ACCESS_DENIED),
      E(ERROR_SHARING_VIOLATION), E(ERROR_TOO_MANY_OPEN_FILES), E(ERROR_DISK_FULL),
      E(ERROR_WRITE_PROTECT)}},
    {Op::Read, {E(ERROR_IO_DEVICE)}},
    {Op::Write, {E(ERROR_IO_DEVICE), E(ERROR_DISK_FULL), E(ERROR_WRITE_PROTECT)}},
    {Op::Fsync, {E(ERROR_IO_DEVICE), E(ERROR_DISK_FULL), E(ERROR_WRITE_PROTECT)}},
    {Op::Close, {E(ERROR_IO_DEVICE), E(ERROR_DISK_FULL)}},
    {Op::Rename,
     {E(ERROR_IO_DEVICE), E(ERROR_FILE_NOT_FOUND), E(ERROR_ACCESS_DENIED),
      E(ERROR_SHARING_VIOLATION), E(ERROR_DISK_FULL), E(ERROR_WRITE_PROTECT)}},
    {Op::Unlink,
     {E(ERROR_IO_DEVICE), E(ERROR_FILE_NOT_FOUND), E(ERROR_ACCESS_DENIED),
      E(ERROR_SHARING_VIOLATION), E(ERROR_WRITE_PROTECT)}},
    {Op::Search,
     {E(ERROR_IO_DEVICE), E(ERROR_FILE_NOT_FOUND), E(ERROR_ACCESS_DENIED),
      E(ERROR_TOO_MANY_OPEN_FILES)}},
    {Op::LockCreate,
     {E(ERROR_IO_DEVICE), E(ERROR_FILE_NOT_FOUND), E(ERROR_ACCESS_DENIED),
      E(ERROR_TOO_MANY_OPEN_FILES), E(ERROR_DISK_FULL), E(ERROR_WRITE_PROTECT)}},
    {Op::ReadLink, {E(ERROR_INSUFFICIENT_BUFFER), E(ERROR_ACCESS_DENIED)}},
};

const std::vector<LeftOut> kLeftOut = {
    {Op::Attr, false, "attributes are given again only where ReplaceFileW did not keep them"},
    {Op::Xattr, false, "Windows has no extended attributes to keep"},
    {Op::Truncate, false, "only a plain Rewrite cuts a file, and a conversion replaces"},
    {Op::DirFsync, false, "no directory is flushed: the rename itself is written through"},
    {Op::Lock, false, "a live run's temporary file is marked by its own open, which shares only deletion"},
    {Op::Watch, false, "the watch is made only while a peer holds the lock"},
    {Op::Console, true,
     "a failed output or input ends the run at any step, through the console's own I/O check"},
};

int DosCodeFor(Op op, int err, Stage stage) {
  switch (static_cast<DWORD>(err)) {
    case ERROR_FILE_NOT_FOUND: return 2;
    case ERROR_TOO_MANY_OPEN_FILES: return 4;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: return 5;
    case ERROR_DISK_FULL: return 101;
    case ERROR_WRITE_PROTECT: return 150;
    case ERROR_IO_DEVICE: return faulttool::ReadsData(op, stage) ? 161 : 160;
    default: return -1;
  }
}

// ReplaceFileW that finds no earlier file hands the name to MoveFileExW,
// which takes the name as for a new file.
bool GoesOnPast(const WalkCase& c) {
  return c.fault.op == Op::Rename && static_cast<DWORD>(c.fault.err) == ERROR_FILE_NOT_FOUND;
}

faulttool::WalkRunner Runner(const testsupport::ScratchDir& elsewhere) {
  faulttool::WalkRunner runner;
  runner.program = KORVCONV_FAULT_EXE;
  runner.programName = "KORVCONV.EXE";
  runner.samples = {Sample::NoEarlier, Sample::Earlier};
  runner.run = [cwd = elsewhere.path()](Sample sample, const std::string& setting,
                                        const SampleAddon& addon) {
    addon.Lay(HasEarlier(sample));
    std::vector<std::string> env;
    if (!setting.empty()) env.push_back("KORV_FAULT=" + setting);
    // Not from the add-on directory: the program must find its files itself.
    const win32test::ChildResult run =
        win32test::RunChild(addon.Program(), faulttool::kTypedAnswers, cwd, {{}, env, 20000});
    return testsupport::RunResult{run.exitCode, 0, run.output, run.error};
  };
  // A run of korvconv-fault costs wine a process of its own: every call
  // fails with the first error, the device fault where there is one, whose
  // DOS code tells a read from a write and so shows what each step was
  // doing; the other errors at the first and the last call.
  runner.picks = faulttool::EveryCallWithTheFirstError;
  runner.rules = {DosCodeFor, GoesOnPast, nullptr};
  return runner;
}

class FaultWalk : public testing::TestWithParam<OpFaults> {};

TEST_P(FaultWalk, EveryCallFailsInTurnAndNothingIsLost) {
  const testsupport::ScratchDir elsewhere;  // the current directory of every run
  faulttool::Walk(GetParam(), Runner(elsewhere));
}

INSTANTIATE_TEST_SUITE_P(Ops, FaultWalk, testing::ValuesIn(kWalk),
                         [](const testing::TestParamInfo<OpFaults>& param) {
                           return faulttool::WalkName(param.param);
                         });

TEST(FaultWalkCoverage, EveryOperationIsWalkedOrLeftOutForAReason) {
  const testsupport::ScratchDir elsewhere;
  faulttool::CheckCoverage(kWalk, kLeftOut, faulttool::Baseline(Runner(elsewhere), Sample::Earlier));
}

}  // namespace
