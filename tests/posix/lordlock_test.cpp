// The lock unit's cases that only POSIX has: a symbolic link at a name, the
// close of the existence test's open.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "lock/lordlock.h"
#include "rtl/lock_queue.h"
#include "rtl/sys.h"
#include "tests/lock/lock_fixture.h"

namespace {

using lordlock_test::S;

class ExistTest : public lordlock_test::LockTest {};

// The link's target is never created, so the directory has an entry under this name but opening
// through it finds no file.
TEST_F(ExistTest, ADanglingLinkIsNoFile) {
  std::filesystem::create_symlink(dir.File("NOWHERE"), dir.File("DANGLING"));
  EXPECT_FALSE(lordlock::Exist(S(dir.File("DANGLING"))));
  EXPECT_EQ(rtl::InOutRes, 0) << "the failed open is never left pending";
}

// The test opens the file and closes it again, and that close is checked.
// (Windows tells it from the directory's listing and closes nothing.)
TEST_F(ExistTest, AFailingCloseIsARunTimeError) {
  const std::string file = dir.Write("FILE.DAT");
  rtl::sys::InjectFault(rtl::sys::Op::Close, 1, ENOSPC);
  EXPECT_EQ(RunErrorOf([&] { lordlock::Exist(S(file)); }), 101);
}

class LockFileTest : public lordlock_test::LockTest {};

// The link occupies the lock's name although its target is missing. Run error 5 alone would not
// show that LockFile gave up without retrying, so the fake clock's sleep count is checked too.
TEST_F(LockFileTest, ADanglingLinkAtTheLockNameEndsTheRunWith5AtOnce) {
  std::filesystem::create_symlink(lock + ".nowhere", lock);
  EXPECT_EQ(RunErrorOf([&] { lordlock::LockFile(S(data)); }), 5);
  EXPECT_EQ(lordlock_test::FakeTime::sleeps, 0) << "no waiting for an entry that never goes";
}

// A run that waited holds its place at the head of the directory's queue;
// locked again before its UnLockFile, it still gives the place up there.
// (A place is an flock of the directory, which another description of it
// in this process is refused while it is held.)
TEST_F(LockFileTest, ASecondLockFileLeavesTheQueueAtTheUnLockFile) {
  dir.Write("KORVELLA.CFX", "another's");
  lordlock_test::FakeTime::onSleep = [&] {
    if (lordlock_test::FakeTime::sleeps == 20) std::filesystem::remove(lock);
  };
  lordlock::LockFile(S(data));
  lordlock_test::FakeTime::onSleep = nullptr;
  lordlock::LockFile(S(data));  // waits out its own lock file
  lordlock::UnLockFile(S(data));
  const rtl::QueuePlace next = rtl::JoinQueue(S(lock));
  EXPECT_EQ(rtl::TakeTurn(next, 0), rtl::Turn::Taken) << "the turn stayed with the run";
  rtl::LeaveQueue(next);
}

}  // namespace
