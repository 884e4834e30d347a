#include "tests/fault/fault_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "tests/fault/parallel_cases.h"

namespace faulttool {
namespace {

using rtl::sys::Op;

// A run the fault did not reach is a whole conversion like any other.
void CheckUntouched(const testsupport::RunResult& run, const DirCheck& dir,
                    std::vector<std::string>& problems) {
  const ScreenView view = ViewOf(run.out);
  if (run.exitCode != 0 || !view.verified || !view.listed) {
    problems.push_back("not a whole conversion");
  }
  if (dir.dat != DatState::New) problems.push_back("no new KORVELLA.DAT");
  if (dir.cfxLeft || dir.daxLeft) problems.push_back("a lock file was left");
}

std::string FirstErrorLine(const Struck& s) {
  std::string line = s.run.err.substr(0, s.run.err.find('\n'));
  if (!line.empty() && line.back() == '\r') line.pop_back();  // Windows' text stream
  return line;
}

// A search that finds nothing where the run's own lock file stands tells
// the run that another program has taken its lock over: it gives up with 5
// and leaves that lock file alone.
bool SawItsLockTakenOver(const Struck& s) {
  return s.c.fault.op == Op::Search &&
         FirstErrorLine(s).find("took this lock over") != std::string::npos;
}

// The step ran under the I/O check: the run ended there, with the code of
// the error for what the step was doing.
void CheckRunError(const Struck& s, const SystemRules& rules, std::vector<std::string>& problems) {
  const Op op = s.c.fault.op;
  // Discovery and the check after the write only search, and a search
  // reports through its result.
  if (s.view.stage == Stage::Discovery || s.view.stage == Stage::Verified) {
    problems.push_back("a run-time error where only searches run");
  }
  // Without its own path the library looks for censor.dat in the current
  // directory, where there is none: the open of its second look fails.
  const int expected = op == Op::ReadLink       ? 2
                       : SawItsLockTakenOver(s) ? 5
                                                : rules.dosCode(op, s.c.fault.err, s.view.stage);
  if (*s.view.runError != expected) {
    problems.push_back("run-time error " + std::to_string(*s.view.runError) + " in " +
                       StageName(s.view.stage) + ", expected " + std::to_string(expected));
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
  const std::string place = s.c.fault.op == Op::ReadLink ? "censor.dat" : addon.File("");
  const std::string because = " (run-time error " + std::to_string(*s.view.runError) + ")";
  const std::string line = FirstErrorLine(s);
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

// Steps that report through their result: the searches behind the
// existence tests, the open inside the lock unit's Exist (in UnLockFile a
// lock file then stays, as it seemed absent), the program's own path, and
// the mark of a live run's temporary file (a file system without locks
// leaves it unmarked; a sweep that holds it sends the run to another name).
void CheckWentOn(const Struck& s, const SystemRules& rules, std::vector<std::string>& problems) {
  const Op op = s.c.fault.op;
  if (op != Op::Search && op != Op::Open && op != Op::ReadLink && op != Op::Lock &&
      !rules.goesOnPast(s.c)) {
    problems.push_back("the run went on past a failed I/O-checked step");
  }
  if (s.dir.dat != DatState::New) problems.push_back("finished without the new file");
  if (s.view.couldNotFind && op != Op::Search) problems.push_back("\"Could NOT find\" shown");
  const bool lockLeft = s.dir.cfxLeft || s.dir.daxLeft;
  if (op == Op::Open && s.dir.cfxLeft && s.dir.daxLeft) problems.push_back("both lock files left");
  if (op != Op::Open && op != Op::Search && lockLeft) problems.push_back("a lock file was left");
}

// A run in which the fault struck: it ends the way the failing step reports.
Ending CheckFailed(const WalkCase& c, const testsupport::RunResult& run, const DirCheck& dir,
                   const SampleAddon& addon, const SystemRules& rules,
                   std::vector<std::string>& problems) {
  const auto previous = HasEarlier(c.sample) ? DatState::Earlier : DatState::Absent;
  const Struck s{c, run, dir, ViewOf(run.out), dir.dat == previous};
  if (s.view.strayRunErrorText) problems.push_back("a run-time error line that does not end the run");
  if (s.view.verified && dir.dat != DatState::New) {
    problems.push_back("\"Verified\" without the new file");
  }
  if (rules.checkKept != nullptr) rules.checkKept(s, addon, problems);
  if (s.view.runError) {
    CheckRunError(s, rules, problems);
    CheckDiagnostic(s, addon, problems);
    return Ending::RunError;
  }
  if (run.exitCode == 1 && s.view.missingCfg) {
    CheckMissingCfg(s, problems);
    return Ending::MissingCfg;
  }
  if (run.exitCode == 0 && s.view.listed) {
    CheckWentOn(s, rules, problems);
    return s.view.couldNotFind ? Ending::CouldNotFind : Ending::Completed;
  }
  problems.push_back("an ending no step has");
  return Ending::Other;
}

std::vector<WalkCase> CasesOf(const OpFaults& walk, const WalkRunner& runner,
                              std::vector<long>& calls) {
  std::vector<WalkCase> cases;
  for (const Sample sample : runner.samples) {
    const long count = Baseline(runner, sample).calls[static_cast<std::size_t>(walk.op)];
    calls[static_cast<std::size_t>(sample)] = count;
    // Calls before the k-th are those of the run without a fault, so the
    // k-th exists for every k up to that count, and the next is never made.
    for (const int err : walk.errs) {
      for (const long k : runner.picks(walk, count, err)) {
        cases.push_back({sample, {walk.op, k, err}, count, k <= count});
      }
    }
  }
  return cases;
}

}  // namespace

void PrintTo(const OpFaults& c, std::ostream* os) { *os << rtl::sys::OpName(c.op); }

std::string WalkName(const OpFaults& c) { return rtl::sys::OpName(c.op); }

const char* SampleName(Sample sample) {
  switch (sample) {
    case Sample::NoEarlier: return "no earlier KORVELLA.DAT";
    case Sample::Earlier: return "earlier KORVELLA.DAT";
    case Sample::EarlierInPlace: return "another user's KORVELLA.DAT, in place";
  }
  return "?";
}

bool HasEarlier(Sample sample) { return sample != Sample::NoEarlier; }

bool ReadsData(Op op, Stage stage) {
  return op == Op::Read || op == Op::Search || (op == Op::Open && stage < Stage::Writing);
}

std::string NameOf(const WalkCase& c) {
  return FormatFaultSetting(c.fault) + " (" + SampleName(c.sample) + ")";
}

Verdict Judge(const WalkCase& c, const testsupport::RunResult& run, const SampleAddon& addon,
              const SystemRules& rules) {
  Verdict verdict;
  CallReport report;
  if (!ParseCallReport(run.err, report)) {
    verdict.problems.push_back("no call report: " + Describe(run));
    return verdict;
  }
  verdict.fired = report.fired;
  if (report.fired != c.mustFire) {
    verdict.problems.push_back(c.mustFire ? "the fault did not fire" : "the fault fired");
  }
  const DirCheck dir = CheckAddonAfterRun(addon, HasEarlier(c.sample));
  verdict.problems.insert(verdict.problems.end(), dir.problems.begin(), dir.problems.end());
  if (report.fired) {
    verdict.ending = CheckFailed(c, run, dir, addon, rules, verdict.problems);
  } else {
    verdict.ending = Ending::Untouched;
    CheckUntouched(run, dir, verdict.problems);
  }
  if (!verdict.problems.empty()) verdict.problems.push_back(Describe(run));
  return verdict;
}

std::vector<long> EveryCall(const OpFaults&, long calls, int) {
  std::vector<long> ks;
  for (long k = 1; k <= calls + 1; ++k) ks.push_back(k);
  return ks;
}

std::vector<long> EveryCallWithTheFirstError(const OpFaults& walk, long calls, int err) {
  if (calls <= 1 || err == walk.errs.front()) return EveryCall(walk, calls, err);
  return {1, calls, calls + 1};
}

CallReport Baseline(const WalkRunner& runner, Sample sample) {
  SampleAddon addon(runner.program, runner.programName);
  const testsupport::RunResult run = runner.run(sample, "", addon);
  CallReport report;
  EXPECT_TRUE(ParseCallReport(run.err, report)) << Describe(run);
  EXPECT_EQ(run.exitCode, 0) << Describe(run);
  EXPECT_EQ(CheckAddonAfterRun(addon, HasEarlier(sample)).dat, DatState::New);
  return report;
}

void Walk(const OpFaults& walk, const WalkRunner& runner) {
  std::vector<long> calls(3, 0);  // by sample
  const std::vector<WalkCase> cases = CasesOf(walk, runner, calls);
  if (calls[0] + calls[1] + calls[2] == 0 && !runner.sampleLeftOut.empty()) {
    GTEST_SKIP() << "the samples run here make no " << rtl::sys::OpName(walk.op) << " call; "
                 << runner.sampleLeftOut;
  }
  ASSERT_GT(calls[0] + calls[1] + calls[2], 0)
      << "a conversion makes no " << rtl::sys::OpName(walk.op) << " call";

  std::vector<Verdict> verdicts(cases.size());
  RunCasesInParallel(cases.size(), runner.program, runner.programName,
                     [&](std::size_t i, SampleAddon& addon) {
                       const WalkCase& c = cases[i];
                       const testsupport::RunResult run =
                           runner.run(c.sample, FormatFaultSetting(c.fault), addon);
                       verdicts[i] = Judge(c, run, addon, runner.rules);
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
  std::string counts;
  for (const Sample sample : runner.samples) {
    if (!counts.empty()) counts += ", ";
    counts += std::to_string(calls[static_cast<std::size_t>(sample)]) + " calls (" +
              SampleName(sample) + ")";
  }
  std::printf("fault walk %s: %s; %zu cases run (%zu with the fault fired), %zu passed\n",
              rtl::sys::OpName(walk.op), counts.c_str(), cases.size(), fired, passed);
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

void CheckCoverage(const std::vector<OpFaults>& walked, const std::vector<LeftOut>& leftOut,
                   const CallReport& conversion) {
  for (std::size_t i = 0; i < kOps; ++i) {
    const auto op = static_cast<Op>(i);
    const auto isWalked = [op](const OpFaults& w) { return w.op == op; };
    const auto isLeftOut = [op](const LeftOut& l) { return l.op == op; };
    const auto timesWalked = std::count_if(walked.begin(), walked.end(), isWalked);
    const auto left = std::find_if(leftOut.begin(), leftOut.end(), isLeftOut);
    const auto timesLeftOut = std::count_if(leftOut.begin(), leftOut.end(), isLeftOut);
    EXPECT_EQ(timesWalked + timesLeftOut, 1)
        << rtl::sys::OpName(op) << ": walked " << timesWalked << " times, left out "
        << timesLeftOut << " times";
    if (left != leftOut.end() && !left->made) {
      EXPECT_EQ(conversion.calls[i], 0)
          << rtl::sys::OpName(op) << " is left out (" << left->why
          << ") but a conversion makes it: walk it";
    }
  }
}

}  // namespace faulttool
