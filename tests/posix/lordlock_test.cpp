// The lock unit's cases that only POSIX has: a symbolic link at a name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "lock/lordlock.h"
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

class LockFileTest : public lordlock_test::LockTest {};

// The link occupies the lock's name although its target is missing. Run error 5 alone would not
// show that LockFile gave up without retrying, so the fake clock's sleep count is checked too.
TEST_F(LockFileTest, ADanglingLinkAtTheLockNameEndsTheRunWith5AtOnce) {
  std::filesystem::create_symlink(lock + ".nowhere", lock);
  EXPECT_EQ(RunErrorOf([&] { lordlock::LockFile(S(data)); }), 5);
  EXPECT_EQ(lordlock_test::FakeTime::sleeps, 0) << "no waiting for an entry that never goes";
}

}  // namespace
