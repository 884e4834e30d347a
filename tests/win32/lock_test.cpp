// The lock wait on Windows' own clock: the watch on the directory's changes
// ends it as soon as the holder unlocks.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "lock/lordlock.h"
#include "rtl/runerror.h"
#include "tests/support/scratch_dir.h"

namespace {

TEST(DirectoryWatchLockTest, TheWaitWakesWhenTheHolderUnlocks) {
  testsupport::ScratchDir dir;
  dir.Write("KORVELLA.CFX", "");
  std::thread holder([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    std::filesystem::remove(dir / "KORVELLA.CFX");
  });
  const auto start = std::chrono::steady_clock::now();
  lordlock::LockFile(dir.Name("KORVELLA.CFG"));
  const auto waited = std::chrono::steady_clock::now() - start;
  holder.join();
  EXPECT_TRUE(dir.Has("KORVELLA.CFX"));
  // Well before the 55 ticks (3 s) after which a lock counts as stale.
  EXPECT_LT(waited, std::chrono::milliseconds(2000));
  rtl::InOutRes = 0;
}

}  // namespace
