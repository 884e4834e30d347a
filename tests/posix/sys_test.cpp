/*
 * Exercises the wrappers around the system calls: how they count calls, fail on request and slow
 * writes down. A fault names an operation, which of its coming calls is to fail and the errno to
 * give; the tests then make the calls, mostly on /dev/null, and look at the result. The counts,
 * the armed fault and the write delay outlive a single test, so the fixture resets them.
 */
#include "rtl/posix/sys.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

namespace sys = rtl::sys;

class Sys : public ::testing::Test {
 protected:
  void SetUp() override { sys::ClearFaults(); }
  void TearDown() override {
    sys::ClearFaults();
    sys::SetWriteDelayMs(0);
  }
};

TEST_F(Sys, CountsCallsPerOperation) {
  const int fd = sys::Open("/dev/null", O_WRONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(sys::Write(fd, "a", 1), 1);
  EXPECT_EQ(sys::Write(fd, "b", 1), 1);
  EXPECT_EQ(sys::Close(fd), 0);
  EXPECT_EQ(sys::CallCount(sys::Op::Open), 1);
  EXPECT_EQ(sys::CallCount(sys::Op::Write), 2);
  EXPECT_EQ(sys::CallCount(sys::Op::Close), 1);
  EXPECT_EQ(sys::CallCount(sys::Op::Read), 0);
  sys::ClearFaults();
  EXPECT_EQ(sys::CallCount(sys::Op::Write), 0);
}

TEST_F(Sys, TheKthCallFailsOnceWithTheInjectedErrno) {
  const int fd = sys::Open("/dev/null", O_WRONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(sys::Write(fd, "a", 1), 1);  // calls before the fault do not count towards k
  sys::InjectFault(sys::Op::Write, 2, ENOSPC);
  EXPECT_EQ(sys::Write(fd, "a", 1), 1);
  EXPECT_FALSE(sys::FaultFired());
  // Cleared first, so that the ENOSPC seen below can only come from the failing write.
  errno = 0;
  EXPECT_EQ(sys::Write(fd, "a", 1), -1);
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_TRUE(sys::FaultFired());
  EXPECT_EQ(sys::Write(fd, "a", 1), 1);  // once only
  EXPECT_TRUE(sys::FaultFired());
  // The write before the injection, the one let through, the failed one and the one after it: a
  // failing call is counted too, and arming a fault does not restart the count.
  EXPECT_EQ(sys::CallCount(sys::Op::Write), 4);
  EXPECT_EQ(sys::Close(fd), 0);
}

TEST_F(Sys, AFaultOfOneOperationLeavesTheOthersAlone) {
  sys::InjectFault(sys::Op::Unlink, 1, EIO);
  const int fd = sys::Open("/dev/null", O_RDONLY);
  ASSERT_GE(fd, 0);
  char c;
  EXPECT_EQ(sys::Read(fd, &c, 1), 0);
  EXPECT_EQ(sys::Close(fd), 0);
  EXPECT_FALSE(sys::FaultFired());
}

TEST_F(Sys, AFailedCloseStillReleasesTheDescriptor) {
  const int fd = sys::Open("/dev/null", O_RDONLY);
  ASSERT_GE(fd, 0);
  sys::InjectFault(sys::Op::Close, 1, EIO);
  EXPECT_EQ(sys::Close(fd), -1);
  // Asks the kernel directly, past the wrappers: EBADF shows that the number is no longer open
  // although Close gave -1.
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
  EXPECT_EQ(errno, EBADF);
}

TEST_F(Sys, EveryOperationCanFail) {
  struct stat st {};
  char buf[8];
  sys::InjectFault(sys::Op::Search, 1, EACCES);
  EXPECT_EQ(sys::Lstat("/", &st), -1);
  // Armed a second time because a fault fires once and Lstat has used it up; Lstat and OpenDir
  // both count as Search.
  sys::InjectFault(sys::Op::Search, 1, EACCES);
  EXPECT_EQ(sys::OpenDir("/"), nullptr);
  sys::InjectFault(sys::Op::Rename, 1, EXDEV);
  // These paths do not exist, so the call would fail in any case, but with ENOENT; it is the errno
  // that shows the fault answered.
  EXPECT_EQ(sys::Rename("/nonexistent-a", "/nonexistent-b"), -1);
  EXPECT_EQ(errno, EXDEV);
  sys::InjectFault(sys::Op::Unlink, 1, EROFS);
  EXPECT_EQ(sys::Unlink("/nonexistent-a"), -1);
  EXPECT_EQ(errno, EROFS);
  sys::InjectFault(sys::Op::LockCreate, 1, EDQUOT);
  EXPECT_EQ(sys::OpenLockFile("/nonexistent/x", O_CREAT | O_EXCL | O_WRONLY, 0644), -1);
  EXPECT_EQ(errno, EDQUOT);
  sys::InjectFault(sys::Op::ReadLink, 1, ENOENT);
  EXPECT_EQ(sys::ReadLink("/proc/self/exe", buf, sizeof buf), -1);
  sys::InjectFault(sys::Op::Fsync, 1, EIO);
  EXPECT_EQ(sys::Fsync(0), -1);
  EXPECT_EQ(errno, EIO);
  sys::InjectFault(sys::Op::Attr, 1, EPERM);
  EXPECT_EQ(sys::Fchmod(-1, 0644), -1);
  EXPECT_EQ(errno, EPERM);
  EXPECT_STREQ(sys::OpName(sys::Op::LockCreate), "lockcreate");
}

TEST_F(Sys, WriteDelayPausesEachWrite) {
  const int fd = sys::Open("/dev/null", O_WRONLY);
  ASSERT_GE(fd, 0);
  sys::SetWriteDelayMs(30);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(sys::Write(fd, "a", 1), 1);
  EXPECT_EQ(sys::Write(fd, "b", 1), 1);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // Two writes at 30 ms each make 60; the bound of 55 leaves a little slack.
  EXPECT_GE(elapsed, std::chrono::milliseconds(55));
  sys::SetWriteDelayMs(0);
  EXPECT_EQ(sys::Close(fd), 0);
}

}  // namespace
