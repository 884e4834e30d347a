// The lock queue on POSIX, an flock of the directory. Two places in one
// directory's queue are two descriptions of it, which hold the lock against
// each other even in one process: one process shows the turn passing.
#include "rtl/lock_queue.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

#include "rtl/sys.h"
#include "tests/support/scratch_dir.h"

namespace {

class LockQueue : public ::testing::Test {
 protected:
  void SetUp() override { rtl::sys::ClearFaults(); }
  void TearDown() override {
    rtl::LeaveQueue(first);
    rtl::LeaveQueue(second);
    rtl::sys::ClearFaults();
  }

  testsupport::ScratchDir dir{"lockqueue"};
  const rtl::String lockName = dir.Name("KORVELLA.CFX");
  rtl::QueuePlace first = rtl::JoinQueue(lockName);
  rtl::QueuePlace second = rtl::JoinQueue(lockName);
};

TEST_F(LockQueue, OneTurnAtATimeAndAWaitThatEndsAtItsTime) {
  ASSERT_NE(first, rtl::kNoPlace);
  ASSERT_NE(second, rtl::kNoPlace);
  EXPECT_EQ(rtl::TakeTurn(first, 0), rtl::Turn::Taken);
  EXPECT_EQ(rtl::TakeTurn(second, 0), rtl::Turn::NotYet);
  EXPECT_EQ(rtl::TakeTurn(second, 50), rtl::Turn::NotYet) << "the wait ends at its time";
  struct sigaction after {};
  ASSERT_EQ(::sigaction(SIGURG, nullptr, &after), 0);
  EXPECT_EQ(after.sa_handler, SIG_DFL) << "a signal after the wait is ignored again";
  rtl::LeaveQueue(first);
  first = rtl::kNoPlace;
  EXPECT_EQ(rtl::TakeTurn(second, 0), rtl::Turn::Taken) << "the turn passes on";
}

// Only a turn that another place has, or a wait cut short, is worth waiting
// on; a lock the file system refuses leaves the run to its lock file.
TEST_F(LockQueue, AFailedLockIsNoQueue) {
  const struct {
    int err;
    rtl::Turn turn;
  } cases[] = {{EWOULDBLOCK, rtl::Turn::NotYet},
               {EINTR, rtl::Turn::NotYet},
               {ENOLCK, rtl::Turn::None},
               {EBADF, rtl::Turn::None}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    rtl::sys::ClearFaults();
    rtl::sys::InjectFault(rtl::sys::Op::Lock, 1, c.err);
    EXPECT_EQ(rtl::TakeTurn(first, 0), c.turn);
  }
  EXPECT_EQ(rtl::JoinQueue(dir.Name("MISSING/KORVELLA.CFX")), rtl::kNoPlace);
  EXPECT_EQ(rtl::TakeTurn(rtl::kNoPlace, 0), rtl::Turn::None);
}

}  // namespace
