// The fault walk both systems run: every call of one operation of a whole
// conversion made to fail in turn, the k-th call for the k a system picks,
// with each error its calls behind the operation can give, over the sample
// with and without an earlier KORVELLA.DAT. Whatever fails, the run ends
// the way that step reports its failure, and nothing of the sysop's is lost
// or left half-written.
//
// The cases and the checks are here; each system gives its own errors, the
// DOS code each comes out as, and the runs of korvconv-fault themselves.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "rtl/sys.h"
#include "tests/fault/fault_setting.h"
#include "tests/fault/run_outcome.h"
#include "tests/fault/sample_addon.h"
#include "tests/support/run_result.h"

namespace faulttool {

struct OpFaults {
  rtl::sys::Op op;
  std::vector<int> errs;  // what the system calls behind the operation can return
};

// Failure messages name the case as its test name does.
void PrintTo(const OpFaults& c, std::ostream* os);
std::string WalkName(const OpFaults& c);

// An operation a system's walk leaves out, and why. `made`: a conversion
// makes such calls all the same; otherwise it makes none.
struct LeftOut {
  rtl::sys::Op op;
  bool made;
  const char* why;
};

// The add-on directories the walk converts. The last is root's earlier
// KORVELLA.DAT, writable by all, in a run as nobody (POSIX): its owner
// cannot be kept, so it is written in place.
enum class Sample { NoEarlier, Earlier, EarlierInPlace };
const char* SampleName(Sample sample);
bool HasEarlier(Sample sample);

struct WalkCase {
  Sample sample;
  FaultSetting fault;
  long calls;     // of the operation in a run without a fault
  bool mustFire;  // false for the run past the last call, which must go untouched
};

std::string NameOf(const WalkCase& c);

enum class Ending { Untouched, RunError, MissingCfg, CouldNotFind, Completed, Other };

struct Verdict {
  bool fired = false;
  Ending ending = Ending::Other;
  std::vector<std::string> problems;
};

// What a run in which the fault struck left, for the checks.
struct Struck {
  const WalkCase& c;
  const testsupport::RunResult& run;
  const DirCheck& dir;
  ScreenView view;
  bool previousDat;  // KORVELLA.DAT as it was before the run
};

// An I/O fault reads as a read fault where data or a directory is being read
// (KORVELLA.CFG, censor.dat, a search) and as a write fault where anything is
// created, written, flushed, closed, renamed or removed.
bool ReadsData(rtl::sys::Op op, Stage stage);

// What the walk asks a system about its own calls.
struct SystemRules {
  // The DOS code of the run-time error that a call failing with err gives
  // in that stage.
  int (*dosCode)(rtl::sys::Op op, int err, Stage stage);
  // A failure the run rightly goes on past, besides the steps that report
  // through their result (the searches, the open inside the lock unit's
  // Exist, the program's own path, the mark of a live run's temporary file).
  bool (*goesOnPast)(const WalkCase& c);
  // What the new file must have kept of the earlier one; null for nothing.
  void (*checkKept)(const Struck& s, const SampleAddon& addon, std::vector<std::string>& problems);
};

// The verdict on one run of a case: its call report (on standard error),
// the add-on directory after it, and the way it ended.
Verdict Judge(const WalkCase& c, const testsupport::RunResult& run, const SampleAddon& addon,
              const SystemRules& rules);

// How a system runs its walk.
struct WalkRunner {
  std::string program;      // korvconv-fault, copied into each thread's add-on directory
  std::string programName;  // the name of the copy
  std::vector<Sample> samples;
  // Lays the sample out and converts it with KORV_FAULT=setting (none when
  // empty).
  std::function<testsupport::RunResult(Sample, const std::string& setting, const SampleAddon&)> run;
  // The k values to walk the operation with err, given its calls in a run
  // without a fault; the one past the last call among them.
  std::function<std::vector<long>(const OpFaults& walk, long calls, int err)> picks;
  SystemRules rules;
  // Why a sample is not run here, when one is not: an operation that only
  // that sample calls is then skipped with the reason.
  std::string sampleLeftOut;
};

// k = 1, 2, ... up to the first run that the fault no longer reaches.
std::vector<long> EveryCall(const OpFaults& walk, long calls, int err);
// Every call with the operation's first error; the others at the first
// call, the last and the one past it.
std::vector<long> EveryCallWithTheFirstError(const OpFaults& walk, long calls, int err);

// The calls of a whole conversion of the sample without a fault.
CallReport Baseline(const WalkRunner& runner, Sample sample);

// The walk of one operation, its failures reported through GoogleTest.
void Walk(const OpFaults& walk, const WalkRunner& runner);

// Every operation of the table is walked or left out, and only once; one
// left out as not made makes no call in the conversion whose calls are
// given: when it starts to, it must be walked.
void CheckCoverage(const std::vector<OpFaults>& walked, const std::vector<LeftOut>& leftOut,
                   const CallReport& conversion);

}  // namespace faulttool
