// The lock wait on Windows' own clock: the watch on the directory's changes
// ends it as soon as the holder unlocks.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <thread>

#include "lock/lordlock.h"
#include "rtl/before_wait.h"
#include "rtl/runerror.h"
#include "rtl/win32/sys.h"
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

}  // namespace
