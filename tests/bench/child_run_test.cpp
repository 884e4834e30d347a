#include "bench/child_run.h"

#include <gtest/gtest.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "bench/figures.h"

namespace {

struct PipedCase {
  const char* name;
  std::string script;
  std::string input;
  std::size_t outputBytes;
  int exitCode;
};

void PrintTo(const PipedCase& c, std::ostream* os) { *os << c.name; }

// The peak is taken at the child's last stop under ptrace, which qemu-user
// (running a cross build's tests) does not give its programs.
bool ProcessesCanBeTraced() {
  const pid_t child = ::fork();
  if (child == 0) _exit(::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0 ? 0 : 1);
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

constexpr const char* kNoTracing = "this system cannot trace a process (ptrace), which the peak needs";

class PipedRunTest : public testing::TestWithParam<std::tuple<PipedCase, bench::Peak>> {};

// The whole output is read, however large, whether the child is followed to
// its exit for the peak or not, and the exit code comes through.
TEST_P(PipedRunTest, ReadsTheWholeOutputAndKeepsTheStatus) {
  const auto& [c, peak] = GetParam();
  if (peak == bench::Peak::Measured && !ProcessesCanBeTraced()) GTEST_SKIP() << kNoTracing;
  const bench::ChildRun run = bench::RunPiped({"/bin/sh", "-c", c.script}, ".", c.input, peak);
  ASSERT_TRUE(run.ok);
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), c.exitCode);
  EXPECT_EQ(run.output.size(), c.outputBytes);
  EXPECT_EQ(run.peakKiB > 0, peak == bench::Peak::Measured);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PipedRunTest,
    testing::Combine(
        testing::Values(PipedCase{"Echo", "cat; echo done", "keys\n", 10, 0},
                        // More than a pipe holds: the child would block on
                        // a reader that waited for its end first.
                        PipedCase{"MoreThanAPipeHolds", "head -c 300000 /dev/zero", "", 300000, 0},
                        PipedCase{"ExitCode", "exit 3", "", 0, 3}),
        testing::Values(bench::Peak::NotMeasured, bench::Peak::Measured)),
    [](const auto& param) {
      return std::string(std::get<0>(param.param).name) +
             (std::get<1>(param.param) == bench::Peak::Measured ? "Peak" : "");
    });

// The peak is the child's alone: a harness holding 64 MiB of its own does
// not show in the peak of a small shell.
TEST(PeakOfTheChild, LeavesOutTheHarnessOwnMemory) {
  if (!ProcessesCanBeTraced()) GTEST_SKIP() << kNoTracing;
  constexpr std::size_t kHeld = 64u << 20;
  const std::unique_ptr<char[]> held(new char[kHeld]);
  std::memset(held.get(), 1, kHeld);
  const bench::ChildRun run =
      bench::RunPiped({"/bin/sh", "-c", "exit 0"}, ".", "", bench::Peak::Measured);
  ASSERT_TRUE(run.ok);
  EXPECT_GT(run.peakKiB, 0);
  EXPECT_LT(run.peakKiB, 16 * 1024) << "the harness's pages were counted";
  EXPECT_EQ(held[kHeld - 1], 1);
}

struct FigureCase {
  double value;
  bench::Bound bound;
  double limit;
  bool met;
  const char* line;
};

class FigureLineTest : public testing::TestWithParam<FigureCase> {};

// The line bench/run.sh gathers, and the verdict --check fails on.
TEST_P(FigureLineTest, JudgesAndPrintsTheFigureWithItsTarget) {
  const FigureCase& c = GetParam();
  testing::internal::CaptureStdout();
  const bool met = bench::PrintFigure("reading", c.value, "MB/s", c.bound, c.limit, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
  EXPECT_EQ(met, c.met);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FigureLineTest,
    testing::Values(
        FigureCase{900, bench::Bound::AtMost, 1000, true,
                   "figure reading: 900 MB/s (target <= 1000 MB/s): met\n"},
        FigureCase{1000, bench::Bound::AtMost, 1000, true,
                   "figure reading: 1000 MB/s (target <= 1000 MB/s): met\n"},
        FigureCase{1100, bench::Bound::AtMost, 1000, false,
                   "figure reading: 1100 MB/s (target <= 1000 MB/s): MISSED\n"},
        FigureCase{900, bench::Bound::AtLeast, 1000, false,
                   "figure reading: 900 MB/s (target >= 1000 MB/s): MISSED\n"},
        FigureCase{1000, bench::Bound::AtLeast, 1000, true,
                   "figure reading: 1000 MB/s (target >= 1000 MB/s): met\n"}));

}  // namespace
