// Every file operation of a whole conversion made to fail in turn: the k-th
// call of one operation, for k = 1, 2, ... up to the first run that the
// fault no longer reaches, with each errno the operation can really give,
// over the sample with and without an earlier KORVELLA.DAT. Whatever fails,
// the run ends the way that step reports its failure, and nothing of the
// sysop's is lost or left half-written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <pwd.h>

#include <cerrno>
#include <cstdio>
#include <iterator>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "rtl/dosfile.h"
#include "rtl/posix/doserror.h"
#include "rtl/posix/sys.h"
#include "tests/fault/fault_setting.h"
#include "tests/fault/parallel_cases.h"
#include "tests/fault/run_outcome.h"
#include "tests/fault/sample_addon.h"
#include "tests/support/spawn_run.h"
#include "tests/support/addon_dir.h"

namespace {

using faulttool::CallReport;
using faulttool::FaultSetting;
using faulttool::SampleAddon;
using faulttool::Stage;
using rtl::sys::Op;

struct OpFaults {
  Op op;
  std::vector<int> errs;  // what the system calls behind the operation can return
};

// Failure messages name the case as its test name does.
void PrintTo(const OpFaults& c, std::ostream* os) { *os << rtl::sys::OpName(c.op); }

const OpFaults kWalk[] = {
    {Op::Open, {ENOENT, EACCES, EMFILE, ENOSPC, EROFS, EIO}},
    {Op::Read, {EIO}},
    {Op::Write, {ENOSPC, EIO, EROFS}},
    {Op::Fsync, {EIO, ENOSPC, EROFS}},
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

// An I/O fault reads as a read fault where data or a directory is being read
// (KORVELLA.CFG, censor.dat, a search) and as a write fault where anything is
// created, written, flushed, closed, renamed or removed.
bool ReadsData(Op op, Stage stage) {
  return op == Op::Read || op == Op::Search || (op == Op::Open && stage < Stage::Writing);
}

int DosCodeFor(Op op, int err, Stage stage) {
  switch (err) {
    case ENOENT: return 2;  // the directory is there; only the file is missing
    case EMFILE: return 4;
    case EACCES:
    case EPERM: return 5;
    case ENOSPC: return 101;
    case EROFS: return 150;
    case EIO: return ReadsData(op, stage) ? 161 : 160;
    default: return -1;
  }
}

// The add-on directories the walk converts. The last is root's earlier
// KORVELLA.DAT, writable by all, in a run as nobody: its owner cannot be
// kept, so it is written in place.
enum class Sample { NoEarlier, Earlier, EarlierInPlace };
constexpr Sample kSamples[] = {Sample::NoEarlier, Sample::Earlier, Sample::EarlierInPlace};

const char* SampleName(Sample sample) {
  switch (sample) {
    case Sample::NoEarlier: return "no earlier KORVELLA.DAT";
    case Sample::Earlier: return "earlier KORVELLA.DAT";
    case Sample::EarlierInPlace: return "another user's KORVELLA.DAT, in place";
  }
  return "?";
}

bool HasEarlier(Sample sample) { return sample != Sample::NoEarlier; }

// The runs as nobody need root, setpriv and the user.
bool InPlaceRunsPossible() {
  return ::geteuid() == 0 && ::access("/usr/bin/setpriv", X_OK) == 0 &&
         ::getpwnam("nobody") != nullptr;
}

constexpr mode_t kInPlaceMode = 0666;

struct WalkCase {
  Sample sample;
  FaultSetting fault;
  long calls;     // of the operation in a run without a fault
  bool mustFire;  // false for the run past the last call, which must go untouched
};

// After the rename the directory is flushed through a descriptor of its own:
// it is the last fsync and the last close but one (the lock unit's Exist
// closes last). A file system that offers no flush for it has still taken
// the rename, and its close holds no data, so neither ends the run.
bool DirectoryFlushMayFail(const WalkCase& c) {
  if (c.fault.op == Op::Fsync) return c.fault.err == EROFS && c.fault.k == c.calls;
  if (c.fault.op == Op::Close) return c.fault.k == c.calls - 1;
  return false;
}

std::string NameOf(const WalkCase& c) {
  return faulttool::FormatFaultSetting(c.fault) + " (" + SampleName(c.sample) + ")";
}

enum class Ending { Untouched, RunError, MissingCfg, CouldNotFind, Completed, Other };

struct Verdict {
  bool fired = false;
  Ending ending = Ending::Other;
  std::vector<std::string> problems;
};

// Lays the sample out; for the run in place, in a directory nobody may
// write in, with root's KORVELLA.DAT writable by all.
void LaySample(const SampleAddon& addon, Sample sample) {
  addon.Lay(HasEarlier(sample));
  if (sample != Sample::EarlierInPlace) return;
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr || ::chown(addon.path().c_str(), nobody->pw_uid, 0) != 0 ||
      ::chmod(addon.path().c_str(), 0755) != 0 ||
      ::chmod(addon.File("KORVELLA.DAT").c_str(), kInPlaceMode) != 0) {
    ADD_FAILURE() << "cannot hand " << addon.path() << " to nobody";
  }
}

testsupport::RunResult RunSample(const SampleAddon& addon, Sample sample, const std::string& cwd,
                                 const std::vector<std::string>& env) {
  testsupport::Command command;
  command.program = addon.Program();
  command.cwd = cwd;  // not the add-on directory: the program must find its files itself
  if (sample == Sample::EarlierInPlace) {
    command.program = "/usr/bin/setpriv";
    command.args = {"--reuid=nobody", "--regid=nogroup", "--clear-groups", addon.Program()};
    command.cwd = "/";
  }
  command.input = faulttool::kTypedAnswers;
  command.env = env;
  return testsupport::Run(command, 20000);
}

// A run the fault did not reach is a whole conversion like any other.
void CheckUntouched(const testsupport::RunResult& run, const faulttool::DirCheck& dir,
                    std::vector<std::string>& problems) {
  const faulttool::ScreenView view = faulttool::ViewOf(run.out);
  if (run.exitCode != 0 || !view.verified || !view.listed) {
    problems.push_back("not a whole conversion");
  }
  if (dir.dat != faulttool::DatState::New) problems.push_back("no new KORVELLA.DAT");
  if (dir.cfxLeft || dir.daxLeft) problems.push_back("a lock file was left");
}

// What a run in which the fault struck left, for the checks below.
struct Struck {
  const WalkCase& c;
  const testsupport::RunResult& run;
  const faulttool::DirCheck& dir;
  faulttool::ScreenView view;
  bool previousDat;  // KORVELLA.DAT as it was before the run
};

// The step ran under the I/O check: the run ended there, with the code of
// the errno for what the step was doing.
void CheckRunError(const Struck& s, std::vector<std::string>& problems) {
  const Op op = s.c.fault.op;
  // Discovery and the check after the write only search, and a search
  // reports through its result.
  if (s.view.stage == Stage::Discovery || s.view.stage == Stage::Verified) {
    problems.push_back("a run-time error where only searches run");
  }
  // Without its own path the library looks for censor.dat in the current
  // directory, where there is none: the open of its second look fails.
  const int expected = op == Op::ReadLink ? 2 : DosCodeFor(op, s.c.fault.err, s.view.stage);
  if (*s.view.runError != expected) {
    problems.push_back("run-time error " + std::to_string(*s.view.runError) + " in " +
                       faulttool::StageName(s.view.stage) + ", expected " +
                       std::to_string(expected));
  }
  if (s.run.exitCode != *s.view.runError) problems.push_back("exit code is not the error number");
  if (s.view.verified || s.view.listed) problems.push_back("went on after the run-time error");
  if (s.view.stage < Stage::Writing && !s.previousDat) {
    problems.push_back("KORVELLA.DAT touched before the write");
  }
}

// Standard error says why, in one line before the call report, naming the
// add-on's file the failed step worked on. Without its own path the program
// names the censor list of the current directory.
void CheckDiagnostic(const Struck& s, const SampleAddon& addon, std::vector<std::string>& problems) {
  const std::string place = s.c.fault.op == Op::ReadLink ? "censor.dat" : addon.path() + "/";
  const std::string because = " (run-time error " + std::to_string(*s.view.runError) + ")\n";
  const std::size_t end = s.run.err.find('\n');
  const std::string line = end == std::string::npos ? s.run.err : s.run.err.substr(0, end + 1);
  if (!line.starts_with("korvconv: " + place) || !line.ends_with(because)) {
    problems.push_back("standard error does not say which file: " + line);
  }
}

// Only the search for KORVELLA.CFG, or a program path that cannot be had,
// leads to the missing-file branch.
void CheckMissingCfg(const Struck& s, std::vector<std::string>& problems) {
  const Op op = s.c.fault.op;
  if (op != Op::Search && op != Op::ReadLink) problems.push_back("missing-file branch");
  if (s.view.stage != Stage::Discovery) problems.push_back("missing-file branch after discovery");
  if (!s.previousDat) problems.push_back("KORVELLA.DAT touched");
  if (s.dir.cfxLeft || s.dir.daxLeft) problems.push_back("a lock file was left");
}

// An owner, mode or extended attribute the new file cannot be given, the
// way a file system that keeps none refuses it: the earlier file is written
// in place instead.
bool WrittenInPlaceInstead(const WalkCase& c) {
  if (c.fault.op == Op::Xattr) return true;
  return c.fault.op == Op::Attr && rtl::dos::RefusedAsKeptByNone(c.fault.err);
}

// Steps that report through their result: the searches behind the
// existence tests, the open inside the lock unit's Exist (in UnLockFile a
// lock file then stays, as it seemed absent), the program's own path, and
// the mark of a live run's temporary file (a file system without locks
// leaves it unmarked; a sweep that holds it sends the run to another name).
void CheckWentOn(const Struck& s, std::vector<std::string>& problems) {
  const Op op = s.c.fault.op;
  if (op != Op::Search && op != Op::Open && op != Op::ReadLink && op != Op::Lock &&
      !DirectoryFlushMayFail(s.c) && !WrittenInPlaceInstead(s.c)) {
    problems.push_back("the run went on past a failed I/O-checked step");
  }
  if (s.dir.dat != faulttool::DatState::New) problems.push_back("finished without the new file");
  if (s.view.couldNotFind && op != Op::Search) problems.push_back("\"Could NOT find\" shown");
  const bool lockLeft = s.dir.cfxLeft || s.dir.daxLeft;
  if (op == Op::Open && s.dir.cfxLeft && s.dir.daxLeft) problems.push_back("both lock files left");
  if (op != Op::Open && op != Op::Search && lockLeft) problems.push_back("a lock file was left");
}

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

// A run in which the fault struck: it ends the way the failing step reports.
Ending CheckFailed(const WalkCase& c, const testsupport::RunResult& run,
                   const faulttool::DirCheck& dir, const SampleAddon& addon,
                   std::vector<std::string>& problems) {
  const auto previous =
      HasEarlier(c.sample) ? faulttool::DatState::Earlier : faulttool::DatState::Absent;
  const Struck s{c, run, dir, faulttool::ViewOf(run.out), dir.dat == previous};
  if (s.view.strayRunErrorText) problems.push_back("a run-time error line that does not end the run");
  if (s.view.verified && dir.dat != faulttool::DatState::New) {
    problems.push_back("\"Verified\" without the new file");
  }
  CheckModeKept(s, addon, problems);
  if (s.view.runError) {
    CheckRunError(s, problems);
    CheckDiagnostic(s, addon, problems);
    return Ending::RunError;
  }
  if (run.exitCode == 1 && s.view.missingCfg) {
    CheckMissingCfg(s, problems);
    return Ending::MissingCfg;
  }
  if (run.exitCode == 0 && s.view.listed) {
    CheckWentOn(s, problems);
    return s.view.couldNotFind ? Ending::CouldNotFind : Ending::Completed;
  }
  problems.push_back("an ending no step has");
  return Ending::Other;
}

Verdict RunCase(const WalkCase& c, SampleAddon& addon, const std::string& cwd) {
  Verdict verdict;
  LaySample(addon, c.sample);
  const testsupport::RunResult run =
      RunSample(addon, c.sample, cwd, {"KORV_FAULT=" + faulttool::FormatFaultSetting(c.fault)});
  CallReport report;
  if (!faulttool::ParseCallReport(run.err, report)) {
    verdict.problems.push_back("no call report: " + faulttool::Describe(run));
    return verdict;
  }
  verdict.fired = report.fired;
  if (report.fired != c.mustFire) {
    verdict.problems.push_back(c.mustFire ? "the fault did not fire" : "the fault fired");
  }
  const faulttool::DirCheck dir = faulttool::CheckAddonAfterRun(addon, HasEarlier(c.sample));
  verdict.problems.insert(verdict.problems.end(), dir.problems.begin(), dir.problems.end());
  if (report.fired) {
    verdict.ending = CheckFailed(c, run, dir, addon, verdict.problems);
  } else {
    verdict.ending = Ending::Untouched;
    CheckUntouched(run, dir, verdict.problems);
  }
  if (!verdict.problems.empty()) verdict.problems.push_back(faulttool::Describe(run));
  return verdict;
}

// The calls of a whole conversion without a fault.
CallReport Baseline(Sample sample, const std::string& cwd) {
  SampleAddon addon(KORVCONV_FAULT_BIN);
  LaySample(addon, sample);
  const testsupport::RunResult run = RunSample(addon, sample, cwd, {});
  CallReport report;
  EXPECT_TRUE(faulttool::ParseCallReport(run.err, report)) << faulttool::Describe(run);
  EXPECT_EQ(run.exitCode, 0) << faulttool::Describe(run);
  EXPECT_EQ(faulttool::CheckAddonAfterRun(addon, HasEarlier(sample)).dat,
            faulttool::DatState::New);
  return report;
}

class FaultWalk : public testing::TestWithParam<OpFaults> {};

TEST_P(FaultWalk, EveryCallFailsInTurnAndNothingIsLost) {
  const OpFaults& walk = GetParam();
  const testsupport::AddonDir elsewhere;  // the current directory of every run
  std::vector<WalkCase> cases;
  long calls[std::size(kSamples)] = {};
  for (const Sample sample : kSamples) {
    if (sample == Sample::EarlierInPlace && !InPlaceRunsPossible()) {
      std::printf("fault walk %s: no run in place (needs root, setpriv and the user nobody)\n",
                  rtl::sys::OpName(walk.op));
      continue;
    }
    long& count = calls[static_cast<std::size_t>(sample)];
    count = Baseline(sample, elsewhere.path()).calls[static_cast<std::size_t>(walk.op)];
    // Calls before the k-th are those of the run without a fault, so the
    // k-th exists for every k up to that count, and the next is never made.
    for (const int err : walk.errs) {
      for (long k = 1; k <= count + 1; ++k) {
        cases.push_back({sample, {walk.op, k, err}, count, k <= count});
      }
    }
  }
  ASSERT_GT(calls[0] + calls[1] + calls[2], 0)
      << "a conversion makes no " << rtl::sys::OpName(walk.op) << " call";

  std::vector<Verdict> verdicts(cases.size());
  faulttool::RunCasesInParallel(cases.size(), KORVCONV_FAULT_BIN,
                                [&](std::size_t i, SampleAddon& addon) {
                                  verdicts[i] = RunCase(cases[i], addon, elsewhere.path());
                                });
  std::size_t fired = 0;
  std::size_t passed = 0;
  std::size_t endings[static_cast<int>(Ending::Other) + 1] = {};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    if (verdicts[i].fired) ++fired;
    ++endings[static_cast<int>(verdicts[i].ending)];
    if (verdicts[i].problems.empty()) {
      ++passed;
      continue;
    }
    std::string all;
    for (const std::string& p : verdicts[i].problems) all += "\n  " + p;
    ADD_FAILURE() << NameOf(cases[i]) << ":" << all;
  }
  std::printf("fault walk %s: %zu calls without, %zu with an earlier KORVELLA.DAT, %zu with "
              "one written in place; %zu cases run (%zu with the fault fired), %zu passed\n",
              rtl::sys::OpName(walk.op), static_cast<std::size_t>(calls[0]),
              static_cast<std::size_t>(calls[1]), static_cast<std::size_t>(calls[2]),
              cases.size(), fired, passed);
  std::printf("  endings: %zu run-time errors, %zu missing KORVELLA.CFG, %zu \"Could NOT find\", "
              "%zu went on to the end\n",
              endings[static_cast<int>(Ending::RunError)],
              endings[static_cast<int>(Ending::MissingCfg)],
              endings[static_cast<int>(Ending::CouldNotFind)],
              endings[static_cast<int>(Ending::Completed)]);
  // The walk must reach the searches that report through their result: the
  // one for KORVELLA.CFG and the one after the write.
  if (walk.op == Op::Search) {
    EXPECT_GT(endings[static_cast<int>(Ending::MissingCfg)], 0u);
    EXPECT_GT(endings[static_cast<int>(Ending::CouldNotFind)], 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Ops, FaultWalk, testing::ValuesIn(kWalk),
                         [](const testing::TestParamInfo<OpFaults>& param) {
                           return std::string(rtl::sys::OpName(param.param.op));
                         });

}  // namespace
