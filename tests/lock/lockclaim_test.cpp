#include "lock/lockclaim.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "lock_fixture.h"
#include "rtl/sys.h"

namespace {

using lock_test::Contents;
using lock_test::Present;
using lock_test::S;
using lordlock::Claim;
using lordlock::ClaimLock;

class ClaimLockTest : public lock_test::LockTest {};

TEST_F(ClaimLockTest, AFreeNameIsHeldAsAnEmptyFile) {
  EXPECT_EQ(ClaimLock(S(lock)), Claim::Held);
  EXPECT_EQ(Contents(lock), "");
}

TEST_F(ClaimLockTest, ALockCreatedMeanwhileIsLostNotShared) {
  for (const char* onDisk : {"KORVELLA.CFX", "korvella.cfx"}) {
    SCOPED_TRACE(onDisk);
    const std::string peer = dir.Write(onDisk, "peer");
    EXPECT_EQ(ClaimLock(S(lock)), Claim::Lost);
    EXPECT_EQ(Contents(peer), "peer") << "the peer's lock file is neither truncated nor removed";
    std::filesystem::remove(peer);
  }
  EXPECT_FALSE(Present(lock));
}

TEST_F(ClaimLockTest, ALockThatVanishedAfterWinningIsLostWithoutError) {
  rtl::sys::InjectFault(rtl::sys::Op::LockCreate, 1, EEXIST);
  EXPECT_EQ(RunErrorOf([&] { EXPECT_EQ(ClaimLock(S(lock)), Claim::Lost); }), 0);
}

TEST_F(ClaimLockTest, ADirectoryAtTheNameEndsTheRunWith5) {
  std::filesystem::create_directory(lock);
  EXPECT_EQ(RunErrorOf([&] { ClaimLock(S(lock)); }), 5);
}

}  // namespace
