// Eight processes through one lock, a hundred turns each, a counter file
// updated inside the lock: the count comes out exact, no two ever held the
// lock at once, and no run-time error stopped a process. The longest wait is
// printed, not judged: it depends on the machine.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <string>

#include "lock_fixture.h"
#include "tests/support/addon_dir.h"

namespace {

TEST(LockStress, EightProcessesCountExactlyWithNeverTwoHolders) {
  const testsupport::ScratchDir dir{"lordlock"};
  const testsupport::RunResult run =
      testsupport::RunPiped(LOCK_STRESS_BIN, (dir.path() + "/"), "", {}, 60, {"8", "100", (dir.path() + "/")});
  std::printf("%s", run.out.c_str());
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;

  std::smatch m;
  const std::regex result(
      "result turns=800 count=([0-9-]+) lost=([0-9-]+) most_at_once=([0-9]+) failed=([0-9]+) "
      "longest_wait_ms=[0-9.]+\n");
  ASSERT_TRUE(std::regex_search(run.out, m, result)) << run.out;
  EXPECT_EQ(m[2].str(), "0") << "increments lost";
  EXPECT_EQ(m[3].str(), "1") << "most holders at once";
  EXPECT_EQ(m[4].str(), "0") << "processes ended by a run-time error";
  // The counter file itself, as the last holder left it.
  std::ifstream counter(dir.File("counter"));
  long count = 0;
  counter >> count;
  EXPECT_EQ(count, 800);
  EXPECT_EQ(m[1].str(), "800");
  EXPECT_FALSE(lordlock_test::Present(dir.File("COUNTER.DAX"))) << "the last UnLockFile left its lock";
}

}  // namespace
