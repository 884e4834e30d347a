// The lock wait on Windows: the watch on the directory's changes ends it as
// soon as the holder unlocks (on Windows' own clock), a lock file whose
// deletion another program's open keeps pending is waited for, not spun on
// (on the tests' clock), and the queue of a directory's waiters passes its
// turn on when its holder leaves or ends.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "lock/lordlock.h"
#include "rtl/before_wait.h"
#include "rtl/lock_queue.h"
#include "rtl/runerror.h"
#include "rtl/win32/sys.h"
#include "tests/lock/lock_fixture.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace sys = rtl::sys;

// Set when the wait is about to sleep for the first time.
HANDLE waitBegan = nullptr;
void SignalWaitBegan() { ::SetEvent(waitBegan); }

TEST(DirectoryWatchLockTest, TheWaitWakesWhenTheHolderUnlocks) {
  testsupport::ScratchDir dir;
  dir.Write("KORVELLA.CFX", "");
  waitBegan = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(waitBegan, nullptr);
  rtl::SetBeforeWait(SignalWaitBegan);
  sys::ClearFaults();
  // The holder unlocks while the wait sleeps, however slowly the machine
  // got it there; a wait that never began is reported, not waited for.
  bool began = false;
  std::thread holder([&] {
    began = ::WaitForSingleObject(waitBegan, 30000) == WAIT_OBJECT_0;
    std::filesystem::remove(dir / "KORVELLA.CFX");
  });
  lordlock::LockFile(dir.Name("KORVELLA.CFG"));
  holder.join();
  rtl::SetBeforeWait(nullptr);
  ::CloseHandle(waitBegan);
  EXPECT_TRUE(began) << "the lock was free before the holder unlocked";
  EXPECT_TRUE(dir.Has("KORVELLA.CFX"));
  // A wait its own bound ended would have deleted the holder's file as stale.
  EXPECT_EQ(sys::CallCount(sys::Op::Unlink), 0) << "the lock was taken over, not handed over";
  rtl::InOutRes = 0;
}

// The queue is a mutex, which the system gives to one thread at a time: a
// holder on a thread of its own stands for another run. The turn passes on
// when the holder leaves the queue, and when it ends with the turn (the
// mutex abandoned).
TEST(LockQueueTest, TheTurnPassesOnWhenItsHolderLeavesOrEnds) {
  testsupport::ScratchDir dir;
  const rtl::String lockName = dir.Name("KORVELLA.CFX");
  for (const bool leaves : {true, false}) {
    SCOPED_TRACE(leaves ? "leaves" : "ends");
    const rtl::QueuePlace mine = rtl::JoinQueue(lockName);
    ASSERT_NE(mine, rtl::kNoPlace);
    const HANDLE holds = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const HANDLE letGo = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    rtl::QueuePlace theirs = rtl::kNoPlace;
    std::thread holder([&] {
      theirs = rtl::JoinQueue(lockName);
      if (rtl::TakeTurn(theirs, 0) == rtl::Turn::Taken) ::SetEvent(holds);
      ::WaitForSingleObject(letGo, INFINITE);
      if (leaves) rtl::LeaveQueue(theirs);
    });
    EXPECT_EQ(::WaitForSingleObject(holds, 30000), WAIT_OBJECT_0) << "the holder had no turn";
    EXPECT_EQ(rtl::TakeTurn(mine, 0), rtl::Turn::NotYet);
    EXPECT_EQ(rtl::TakeTurn(mine, 50), rtl::Turn::NotYet) << "the wait ends at its time";
    ::SetEvent(letGo);
    holder.join();
    EXPECT_EQ(rtl::TakeTurn(mine, 30000), rtl::Turn::Taken);
    if (!leaves) rtl::LeaveQueue(theirs);  // its handle; the turn went with its thread
    rtl::LeaveQueue(mine);
    ::CloseHandle(holds);
    ::CloseHandle(letGo);
  }
}

// A stale lock file that another program holds open, sharing its deletion
// (a virus scanner, an indexer, a peer's look): the takeover's deletion
// stays pending while that open lasts, so the lock file still stands. The
// wait deletes it once and then waits for it like any lock file, sleeping
// and checking its bound every pass.
class HeldOpenLockTest : public lordlock_test::LockTest {
 protected:
  void SetUp() override {
    LockTest::SetUp();
    dir.Write("KORVELLA.CFX", "left behind");
    other_ = ::CreateFileW((dir / "KORVELLA.CFX").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other_, INVALID_HANDLE_VALUE);
    // The last guard, far above any real wait on this clock (the 30 s of
    // the bound take some 12 s of wine's time, more under load): a wait
    // that spins without sleeping never lets the test go on, so the other
    // open is closed for it after 90 s of the real clock.
    guard_ = std::thread([this] {
      std::unique_lock<std::mutex> held(mutex_);
      if (!done_.wait_for(held, std::chrono::seconds(90), [this] { return finished_; })) {
        spun_ = true;
        LetGo();
      }
    });
  }
  void TearDown() override {
    {
      std::lock_guard<std::mutex> held(mutex_);
      finished_ = true;
    }
    done_.notify_all();
    guard_.join();
    LetGo();
    LockTest::TearDown();
  }
  // The other program closes the file; its pending deletion takes place.
  void LetGo() {
    if (const HANDLE h = other_.exchange(INVALID_HANDLE_VALUE); h != INVALID_HANDLE_VALUE) {
      ::CloseHandle(h);
    }
  }
  static std::int32_t TicksWaited() { return rtl::TicksSinceMidnight() - kStartTicks; }
  static constexpr std::int32_t kStartTicks = 182;  // 10 s at 1193180/65536 a second

  std::atomic<HANDLE> other_{INVALID_HANDLE_VALUE};
  std::atomic<bool> spun_{false};
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::thread guard_;
};

TEST_F(HeldOpenLockTest, ALockFileThatStaysAfterItsTakeoverEndsTheWaitAtTheBound) {
  rtl::ErrorCause cause;
  const int code = RunErrorOf([&] {
    try {
      lordlock::LockFile(dir.Name("KORVELLA.CFG"));
    } catch (const rtl::RunError& error) {
      cause = error.cause();
      throw;
    }
  });
  EXPECT_FALSE(spun_) << "the wait went on without sleeping";
  EXPECT_EQ(code, 5);
  EXPECT_STREQ(cause.reason, lordlock::kLockStayedTaken);
  EXPECT_EQ(TicksWaited(), lordlock::kMostWaitTicks);
  EXPECT_EQ(rtl::sys::CallCount(rtl::sys::Op::Unlink), 1) << "deleted once, then waited for";
}

TEST_F(HeldOpenLockTest, ALockFileWhoseLastOpenEndsAfterItsTakeoverIsFree) {
  long sleepsAfterTheTakeover = 0;
  lordlock_test::FakeTime::onSleep = [&] {
    if (rtl::sys::CallCount(rtl::sys::Op::Unlink) > 0 && ++sleepsAfterTheTakeover == 100) LetGo();
  };
  EXPECT_EQ(RunErrorOf([&] { lordlock::LockFile(dir.Name("KORVELLA.CFG")); }), 0);
  EXPECT_FALSE(spun_) << "the wait went on without sleeping";
  EXPECT_EQ(sleepsAfterTheTakeover, 100) << "taken as soon as the file went";
  EXPECT_EQ(lordlock_test::Contents(lock), "") << "the lock file is ours";
  EXPECT_LT(TicksWaited(), lordlock::kMostWaitTicks);
  EXPECT_EQ(rtl::sys::CallCount(rtl::sys::Op::Unlink), 1);
}

}  // namespace
