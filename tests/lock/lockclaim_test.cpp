/*
 * Checks the three ways a claim on a lock name can end: held, lost to another program, or a
 * run-time error. Real files, a directory at the name and injected system faults set up each case
 * in the fixture's scratch directory. The outcome is then read from the returned claim, the
 * error's code or place, and what is left on disk.
 */
#include "lock/lockclaim.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "lock_fixture.h"
#include "rtl/sys.h"
#include "tests/support/system_errors.h"

namespace {

using lordlock_test::Contents;
using lordlock_test::Present;
using lordlock_test::S;
using lordlock::Claim;
using lordlock::ClaimLock;

class ClaimLockTest : public lordlock_test::LockTest {
 protected:
  rtl::dos::EntryIdentity made;
};

TEST_F(ClaimLockTest, AFreeNameIsHeldAsAnEmptyFileKnownByWhatItIs) {
  EXPECT_EQ(ClaimLock(S(lock), made), Claim::Held);
  EXPECT_EQ(Contents(lock), "");
  rtl::dos::EntryIdentity standing;
  ASSERT_TRUE(rtl::dos::IdentityOf(S(lock), standing));
  EXPECT_EQ(made, standing) << "the identity kept is the lock file's own";
}

TEST_F(ClaimLockTest, ALockCreatedMeanwhileIsLostNotShared) {
  // The claim asks for the upper-case name, so the second pass shows that a lock file differing
  // only in case also counts as taken.
  for (const char* onDisk : {"KORVELLA.CFX", "korvella.cfx"}) {
    SCOPED_TRACE(onDisk);
    const std::string peer = dir.Write(onDisk, "peer");
    EXPECT_EQ(ClaimLock(S(lock), made), Claim::Lost);
    EXPECT_EQ(Contents(peer), "peer") << "the peer's lock file is neither truncated nor removed";
    std::filesystem::remove(peer);
  }
  EXPECT_FALSE(Present(lock));
}

TEST_F(ClaimLockTest, ALockThatVanishedAfterWinningIsLostWithoutError) {
  // The creation reports an existing file although the directory is empty, as when the winner's
  // lock file has already gone again.
  rtl::sys::InjectFault(rtl::sys::Op::LockCreate, 1, testsupport::errors::kFileExists);
  EXPECT_EQ(RunErrorOf([&] { EXPECT_EQ(ClaimLock(S(lock), made), Claim::Lost); }), 0);
}

TEST_F(ClaimLockTest, ADirectoryAtTheNameEndsTheRunWith5) {
  std::filesystem::create_directory(lock);
  EXPECT_EQ(RunErrorOf([&] { ClaimLock(S(lock), made); }), 5);
}

// A run-time error names the step that failed: the creation, the close of
// the new lock file and an entry that refuses it are three places.
TEST_F(ClaimLockTest, EachFailingStepReportsItsOwnPlace) {
  const auto placeOf = [&](const char* step) -> std::uint32_t {
    SCOPED_TRACE(step);
    try {
      ClaimLock(S(lock), made);
      // This records the failure and carries on, since a fatal assertion cannot be used in a
      // lambda that returns a value.
      ADD_FAILURE() << "no run-time error";
    } catch (const rtl::RunError& error) {
      // Frees the name for the next step, whether a file, an empty directory or nothing stands
      // there.
      std::filesystem::remove(lock);
      return error.place();
    }
    return 0;
  };
  rtl::sys::InjectFault(rtl::sys::Op::LockCreate, 1, testsupport::errors::kAccessDenied);
  const std::uint32_t creation = placeOf("creation");
  rtl::sys::InjectFault(rtl::sys::Op::Close, 1, testsupport::errors::kDeviceFault);
  const std::uint32_t close = placeOf("close");
  std::filesystem::create_directory(lock);
  const std::uint32_t refused = placeOf("refused");
  EXPECT_NE(creation, close);
  EXPECT_NE(creation, refused);
  EXPECT_NE(close, refused);
}

}  // namespace
