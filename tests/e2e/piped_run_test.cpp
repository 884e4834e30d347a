// The piped-run harness itself: a program that ends before it has read its
// input (as korvconv does on a bad KORVELLA.CFG) must not take the test
// down with SIGPIPE.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/addon_dir.h"

namespace {

using testsupport::RunPiped;

// More than a pipe holds, so the feeding cannot finish before the end.
const std::string kLongInput(1 << 20, 'x');

TEST(PipedRun, AProgramThatReadsNothingEndsTheFeedingNotTheTest) {
  const testsupport::RunResult r = RunPiped("/bin/sh", "/", kLongInput, {}, testsupport::kGuardMs / 1000, {"-c", "exit 3"});
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exitCode, 3);
}

}  // namespace
