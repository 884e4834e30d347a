// Lock files on Windows: the exclusive creation, the wait on the directory's
// changes, the 55-tick rule and the bound on the whole wait under a clock
// the test drives.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <thread>

#include "lock/lordlock.h"
#include "rtl/dirwatch.h"
#include "rtl/runerror.h"
#include "rtl/ticks.h"
#include "tests/win32/scratch.h"

namespace {

using win32test::ScratchDir;

constexpr std::int64_t kNsPerMs = 1000000;

// Moves only by the sleeps of the code under test; onSleep plays the other
// programs.
struct FakeTime {
  static inline std::int64_t nowNs = 0;
  static inline std::function<void()> onSleep;
  static std::int64_t Clock() { return nowNs; }
  static void Sleep(int ms) {
    nowNs += ms * kNsPerMs;
    if (nowNs > 600000 * kNsPerMs) throw std::runtime_error("the wait never ended");
    if (onSleep) onSleep();
  }
};

class FakeClockLockTest : public testing::Test {
 protected:
  void SetUp() override {
    FakeTime::nowNs = 0;
    FakeTime::onSleep = nullptr;
    rtl::SetClockForTest(FakeTime::Clock, FakeTime::Sleep);
    rtl::SetDirWatchForTest(false);
  }
  void TearDown() override {
    rtl::SetClockForTest(nullptr, nullptr);
    rtl::SetDirWatchForTest(true);
    FakeTime::onSleep = nullptr;
    rtl::InOutRes = 0;
  }
  ScratchDir dir_;
};

TEST_F(FakeClockLockTest, WithNoLockCreatesTheLockFileAtOnce) {
  dir_.Write("KORVELLA.CFG", "x");
  lordlock::LockFile(dir_.Name("KORVELLA.CFG"));
  EXPECT_EQ(rtl::TicksSinceMidnight(), 0);
  EXPECT_TRUE(dir_.Has("KORVELLA.CFX"));
  lordlock::UnLockFile(dir_.Name("KORVELLA.CFG"));
  EXPECT_FALSE(dir_.Has("KORVELLA.CFX"));
}

TEST_F(FakeClockLockTest, AStaleLockIsTakenOverAfter55Ticks) {
  dir_.Write("KORVELLA.CFX", "");
  lordlock::LockFile(dir_.Name("KORVELLA.CFG"));
  EXPECT_EQ(rtl::TicksSinceMidnight(), lordlock::kStaleTicks);
  EXPECT_TRUE(dir_.Has("KORVELLA.CFX"));
}

TEST_F(FakeClockLockTest, ALockReleasedByItsHolderEndsTheWaitEarly) {
  dir_.Write("KORVELLA.CFX", "");
  int sleeps = 0;
  FakeTime::onSleep = [&] {
    if (++sleeps == 3) std::filesystem::remove(dir_ / "KORVELLA.CFX");
  };
  lordlock::LockFile(dir_.Name("KORVELLA.CFG"));
  EXPECT_LT(rtl::TicksSinceMidnight(), lordlock::kStaleTicks);
  EXPECT_TRUE(dir_.Has("KORVELLA.CFX"));
}

TEST_F(FakeClockLockTest, ALockThatChangesHandsIsNotBroken) {
  dir_.Write("KORVELLA.CFX", "");
  // At tick 30 the lock passes to another program, which then holds it for
  // good: it is stale 55 ticks after that, not 55 after the start.
  bool handedOver = false;
  FakeTime::onSleep = [&] {
    if (!handedOver && rtl::TicksSinceMidnight() >= 30) {
      std::filesystem::remove(dir_ / "KORVELLA.CFX");
      dir_.Write("KORVELLA.CFX", "");
      handedOver = true;
    }
  };
  lordlock::LockFile(dir_.Name("KORVELLA.CFG"));
  EXPECT_GE(rtl::TicksSinceMidnight(), 30 + lordlock::kStaleTicks);
}

// Two nodes take the lock in turns, each holding it 200 ms and handing it
// over by renaming its own file over the lock: the lock is never absent
// when the waiter looks, and no lock file lives 55 ticks.
class PeersLockTest : public FakeClockLockTest {
 protected:
  // The holder changes every 200 ms of the fake clock, for ever.
  void PeersTakeTurns() {
    dir_.Write("KORVELLA.CFX", "node 1");
    FakeTime::onSleep = [this] {
      const std::int64_t ms = FakeTime::nowNs / kNsPerMs;
      if (ms < nextTurnMs_) return;
      nextTurnMs_ = ms + 200;
      dir_.Write("NEXT.TMP", ++turns_ % 2 == 0 ? "node 1" : "node 2");
      ::MoveFileExW((dir_ / "NEXT.TMP").c_str(), (dir_ / "KORVELLA.CFX").c_str(),
                    MOVEFILE_REPLACE_EXISTING);
    };
  }
  // The run-time error that ended the wait; 0 when the lock was won.
  int LockFileError() {
    try {
      lordlock::LockFile(dir_.Name("KORVELLA.CFG"));
    } catch (const rtl::RunError& error) {
      return error.code();
    }
    return 0;
  }
  std::int64_t nextTurnMs_ = 200;
  int turns_ = 0;
};

TEST_F(PeersLockTest, ThatNeverLetGoEndTheWaitWith5AtTheBoundBreakingNoLock) {
  PeersTakeTurns();
  EXPECT_EQ(LockFileError(), 5);
  EXPECT_EQ(rtl::TicksSinceMidnight(), lordlock::kMostWaitTicks);
  ASSERT_TRUE(dir_.Has("KORVELLA.CFX")) << "the holder's lock file is never broken";
  EXPECT_NE(dir_.Read("KORVELLA.CFX"), "") << "the lock file is a peer's, not ours";
}

TEST(DirectoryWatchLockTest, TheWaitWakesWhenTheHolderUnlocks) {
  ScratchDir dir;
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
