#include "lock/lordlock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "lock_fixture.h"
#include "rtl/ctrlbreak.h"
#include "rtl/runerror.h"
#include "rtl/sys.h"
#include "rtl/ticks.h"
#include "tests/support/system_errors.h"

namespace {

using lordlock_test::Contents;
using lordlock_test::FakeTime;
using lordlock_test::Present;
using lordlock_test::S;
using lordlock::LockFile;
using lordlock::UnLockFile;
namespace errors = testsupport::errors;

class ExistTest : public lordlock_test::LockTest {};

TEST_F(ExistTest, TrueOnlyForWhatOpensForReading) {
  dir.Write("FILE.DAT", "data");
  dir.Write("EMPTY.DAT");
  // Asked for below as lower.DAT, so that both the name and the extension differ in case from the
  // entry on disk.
  dir.Write("LOWER.dat");
  testsupport::SetReadOnly(dir.Write("RDONLY.DAT", "r"), true);
  std::filesystem::create_directory(dir.File("SUBDIR"));
  const struct {
    const char* name;
    bool exists;
  } cases[] = {
      {"FILE.DAT", true},  {"EMPTY.DAT", true}, {"lower.DAT", true},
      {"RDONLY.DAT", true}, {"MISSING.DAT", false}, {"SUBDIR", false},
      {"NODIR/FILE.DAT", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lordlock::Exist(S(dir.File(c.name))), c.exists);
    EXPECT_EQ(rtl::InOutRes, 0) << "the failed open is never left pending";
  }
}

class EraseFileTest : public lordlock_test::LockTest {};

TEST_F(EraseFileTest, DeletesOnlyWhatExistFinds) {
  const std::string file = dir.Write("OLD.DAT", "x");
  lordlock::EraseFile(S(file));
  EXPECT_FALSE(Present(file));

  EXPECT_EQ(RunErrorOf([&] { lordlock::EraseFile(S(dir.File("MISSING.DAT"))); }), 0);

  // Exist answers false for a directory, so EraseFile passes over it as it does over a missing
  // file: no error, and nothing removed.
  const std::string sub = dir.File("SUBDIR");
  std::filesystem::create_directory(sub);
  EXPECT_EQ(RunErrorOf([&] { lordlock::EraseFile(S(sub)); }), 0);
  EXPECT_TRUE(Present(sub));
}

TEST_F(EraseFileTest, AReadOnlyFileEndsTheRunWithError5) {
  const std::string file = dir.Write("RDONLY.DAT");
  testsupport::SetReadOnly(file, true);
  EXPECT_EQ(RunErrorOf([&] { lordlock::EraseFile(S(file)); }), 5);
  EXPECT_TRUE(Present(file));
}

class LockFileTest : public lordlock_test::LockTest {
 protected:
  // Ticks since the test's LockFile call began (the clock stands at 10 s).
  static std::int32_t TicksWaited() { return rtl::TicksSinceMidnight() - kStartTicks; }
  // 10 s is 182.07 ticks, cut to 182. A timeout of 55 ticks therefore ends when the count reads
  // 237, about 3.02 s after the call began.
  static constexpr std::int32_t kStartTicks = 182;  // 10 s at 1193180/65536 a second
};

TEST_F(LockFileTest, WithNoLockCreatesAnEmptyLockFileAtOnce) {
  LockFile(S(data));
  EXPECT_TRUE(Present(lock));
  EXPECT_EQ(Contents(lock), "");
  EXPECT_EQ(FakeTime::sleeps, 0);
  EXPECT_FALSE(Present(data)) << "the data file itself is left alone";
}

TEST_F(LockFileTest, ReturnsAsSoonAsTheHolderUnlocks) {
  dir.Write("KORVELLA.CFX");
  FakeTime::onSleep = [&] {
    // UnLockFile runs inside the waiter's own sleep, which stands in for another program unlocking
    // during it. The next look must find the name free, so the count stays at 20.
    if (FakeTime::sleeps == 20) UnLockFile(S(data));
  };
  LockFile(S(data));
  EXPECT_EQ(FakeTime::sleeps, 20) << "no further sleep once the lock file has gone";
  EXPECT_TRUE(Present(lock));
  EXPECT_LT(TicksWaited(), lordlock::kStaleTicks);
}

TEST_F(LockFileTest, APeersLockInAnotherCaseCounts) {
  const std::string peerLock = dir.Write("korvella.cfx");
  FakeTime::onSleep = [&] {
    // The peer's file is removed by its exact spelling; LockFile then creates its own lock under
    // the capital name.
    if (FakeTime::sleeps == 30) std::remove(peerLock.c_str());
  };
  LockFile(S(data));
  EXPECT_EQ(FakeTime::sleeps, 30);
  EXPECT_TRUE(Present(lock));
}

TEST_F(LockFileTest, AStaleLockIsTakenOverAfter55TicksFromTheCallsStart) {
  dir.Write("KORVELLA.CFX", "left behind");
  // TicksWaited subtracts this constant, so the waits below mean nothing unless the clock really
  // starts there.
  ASSERT_EQ(rtl::TicksSinceMidnight(), kStartTicks);
  LockFile(S(data));
  EXPECT_EQ(TicksWaited(), 55) << "taken over in the first pass that reaches the timeout";
  EXPECT_EQ(Contents(lock), "") << "the lock file is a new, empty one";
}

TEST_F(LockFileTest, ASecondLockFileWithoutUnLockFileWaitsOutItsOwnLock) {
  LockFile(S(data));
  // The lock file carries no mark of its owner, so the second call treats it as a stranger's and
  // takes it over once stale. The first call does not sleep, so all 55 ticks belong to the second.
  LockFile(S(data));
  EXPECT_EQ(TicksWaited(), 55);
  EXPECT_TRUE(Present(lock));
}

// Another program replaces the lock file every half second for eight seconds,
// as a stream of programs taking turns would: no single lock file lives 55
// ticks, so none may be broken.
TEST_F(LockFileTest, ALockThatChangesHandsIsNotStale) {
  const std::string next = dir.File("next.tmp");
  dir.Write("KORVELLA.CFX");
  FakeTime::onSleep = [&] {
    // 8000 is also a multiple of 500, so the unlock has to be tested first; otherwise this sleep
    // would replace the lock once more instead of removing it.
    if (FakeTime::sleeps == 8000) {
      UnLockFile(S(data));
    } else if (FakeTime::sleeps % 500 == 0) {
      // The new file is made while the old lock still exists, so the two cannot share an inode
      // number, and the rename swaps them without a moment in which the name is free.
      dir.Write("next.tmp");
      std::filesystem::rename(next, lock);
    }
  };
  LockFile(S(data));
  EXPECT_EQ(FakeTime::sleeps, 8000) << "returned only when the last holder unlocked";
}

// The lock file goes, but another program wins the exclusive creation; its
// lock file is there at the next look and then stays put.
TEST_F(LockFileTest, ALostCreationRestartsTheTimeout) {
  dir.Write("KORVELLA.CFX");
  std::int32_t lostAt = 0;
  FakeTime::onSleep = [&] {
    if (FakeTime::sleeps == 1000) {
      std::remove(lock.c_str());
      // The fault is armed only now, so it hits the creation that follows the removal. The clock
      // is at 11 s, tick 200, so the takeover is due at tick 255; a timeout still counted from the
      // call's start would end at 237.
      rtl::sys::InjectFault(rtl::sys::Op::LockCreate, 1, errors::kFileExists);
      lostAt = rtl::TicksSinceMidnight();
    } else if (FakeTime::sleeps == 1001) {
      dir.Write("KORVELLA.CFX", "winner");
    }
  };
  LockFile(S(data));
  ASSERT_TRUE(rtl::sys::FaultFired());
  EXPECT_EQ(rtl::TicksSinceMidnight() - lostAt, 55);
  EXPECT_EQ(Contents(lock), "");
}

// The directory's queue cannot be had (rtl/lock_queue.h): the run waits by
// the lock file alone, as it would without a queue.
TEST_F(LockFileTest, WithoutAQueueTheRunWaitsByTheLockFileAlone) {
  dir.Write("KORVELLA.CFX");
  rtl::sys::InjectFault(rtl::sys::Op::Lock, 1, errors::kNoLockHere);
  FakeTime::onSleep = [&] {
    if (FakeTime::sleeps == 20) UnLockFile(S(data));
  };
  LockFile(S(data));
  EXPECT_TRUE(rtl::sys::FaultFired()) << "the queue was not asked for";
  EXPECT_EQ(FakeTime::sleeps, 20);
  EXPECT_TRUE(Present(lock));
  UnLockFile(S(data));
  EXPECT_FALSE(Present(lock));
}

TEST_F(LockFileTest, CtrlCDuringTheWaitEndsTheRunWith255) {
  dir.Write("KORVELLA.CFX", "held");
  FakeTime::onSleep = [] {
    // Sets the flag a Ctrl-C leaves behind. The wait must notice it before sleeping again, hence
    // exactly five sleeps below.
    if (FakeTime::sleeps == 5) rtl::BreakPending = 1;
  };
  // RunErrorOf catches only RunError, and a break ends the run with ProgramExit, so it is caught
  // by hand here.
  try {
    LockFile(S(data));
    ADD_FAILURE() << "LockFile returned";
  } catch (const rtl::ProgramExit& exit) {
    EXPECT_EQ(exit.code(), rtl::kBreakExitCode);
  }
  EXPECT_EQ(FakeTime::sleeps, 5);
  EXPECT_EQ(Contents(lock), "held");
}

TEST_F(LockFileTest, AnEntryThatCannotBeOpenedEndsTheRunWith5AtOnce) {
  const struct {
    const char* what;
    std::function<void(const std::string&)> make;
  } cases[] = {
      {"directory", [](const std::string& p) { std::filesystem::create_directory(p); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.make(lock);
    FakeTime::sleeps = 0;
    EXPECT_EQ(RunErrorOf([&] { LockFile(S(data)); }), 5);
    EXPECT_EQ(FakeTime::sleeps, 0) << "no waiting for an entry that never goes";
    std::filesystem::remove(lock);
  }
}

TEST_F(LockFileTest, AReadOnlyStaleLockEndsTheRunWith5AfterTheTimeout) {
  testsupport::SetReadOnly(dir.Write("KORVELLA.CFX"), true);
  // The takeover has to delete the stale file first, and a read-only file refuses that with 5. The
  // refusal shows only after the full timeout, because until then the lock looks like any held
  // one.
  EXPECT_EQ(RunErrorOf([&] { LockFile(S(data)); }), 5);
  EXPECT_EQ(TicksWaited(), 55);
  EXPECT_TRUE(Present(lock));
}

TEST_F(LockFileTest, AFailedCreationIsARunTimeError) {
  const struct {
    int err;
    int code;
  } cases[] = {{errors::kTooManyOpenFiles, 4},
               {errors::kAccessDenied, 5},
               {errors::kDiskFull, 101},
               {errors::kWriteProtected, 150}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    // Drops the previous row's fault, so each row meets only its own errno.
    rtl::sys::ClearFaults();
    rtl::sys::InjectFault(rtl::sys::Op::LockCreate, 1, c.err);
    EXPECT_EQ(RunErrorOf([&] { LockFile(S(data)); }), c.code);
    EXPECT_FALSE(Present(lock));
  }
  rtl::sys::ClearFaults();
  // No fault is injected here: the missing directory itself gives 3, path not found.
  EXPECT_EQ(RunErrorOf([&] { LockFile(S(dir.File("NODIR/KORVELLA.CFG"))); }), 3);
}

TEST_F(LockFileTest, AFailedCloseOfTheNewLockIsARunTimeError) {
  // With no lock file standing there is nothing for an existence test to open and close, so the
  // close that fails is the new lock's.
  rtl::sys::InjectFault(rtl::sys::Op::Close, 1, errors::kDiskFull);
  EXPECT_EQ(RunErrorOf([&] { LockFile(S(data)); }), 101);
}

TEST_F(LockFileTest, NamesWithoutALockFileOfTheirOwnAreRefusedWith102) {
  const std::function<void(rtl::String)> calls[] = {LockFile, UnLockFile};
  for (const auto& call : calls) {
    // korvella.cfx would give korvella.cfX, which is the same file once case is ignored: the data
    // file would be its own lock.
    for (const std::string& name : {std::string(), dir.File("KORVELLA.CFX"), dir.File("korvella.cfx")}) {
      SCOPED_TRACE(name);
      EXPECT_EQ(RunErrorOf([&] { call(S(name)); }), 102);
    }
  }
}

class UnLockFileTest : public lordlock_test::LockTest {};

TEST_F(UnLockFileTest, WithNoLockDoesNothing) {
  EXPECT_EQ(RunErrorOf([&] { UnLockFile(S(data)); }), 0);
  EXPECT_EQ(rtl::InOutRes, 0);
}

TEST_F(UnLockFileTest, DeletesTheLockWhoeverCreatedIt) {
  dir.Write("KORVELLA.CFG", "data");
  for (const char* lockName : {"KORVELLA.CFX", "korvella.cfx"}) {
    SCOPED_TRACE(lockName);
    // The file is planted directly, without LockFile, so UnLockFile cannot rely on having created
    // it; the second pass also needs the search that ignores case.
    const std::string someoneElses = dir.Write(lockName);
    UnLockFile(S(data));
    EXPECT_FALSE(Present(someoneElses));
    EXPECT_EQ(Contents(data), "data");
  }
}

// Another program takes this run's lock over as stale: it puts a lock file
// of its own in the place of this run's (renamed over it, as a next holder
// does), or removes it and has finished since. The lock is no longer this
// run's: asked before a commit, it says so; UnLockFile ends the run with 5
// and leaves whatever stands there to its holder.
TEST_F(UnLockFileTest, ALockTakenOverIsLeftToWhoeverHoldsItNow) {
  const struct {
    const char* what;
    bool anotherStands;
  } cases[] = {{"another_lock_file_in_its_place", true}, {"removed", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LockFile(S(data));
    EXPECT_EQ(lordlock::LockStillHeld(S(data)).value, 0);
    if (c.anotherStands) {
      const std::string next = dir.Write("next.tmp", "taker");
      // Written later than this run's lock file, as a taker's is.
      std::filesystem::last_write_time(
          next, std::filesystem::last_write_time(lock) + std::chrono::hours(1));
      std::filesystem::rename(next, lock);
    } else {
      std::filesystem::remove(lock);
    }
    EXPECT_EQ(lordlock::LockStillHeld(S(data)), rtl::dos::kAccessDenied);
    EXPECT_EQ(rtl::IOResult(), 5);
    rtl::ErrorCause unlockCause;
    EXPECT_EQ(RunErrorOf([&] {
                try {
                  UnLockFile(S(data));
                } catch (const rtl::RunError& error) {
                  unlockCause = error.cause();
                  throw;
                }
              }),
              5);
    EXPECT_EQ(unlockCause.file.view(), lock);
    EXPECT_STREQ(unlockCause.reason, lordlock::kLockTakenOver);
    EXPECT_EQ(Present(lock), c.anotherStands);
    if (c.anotherStands) {
      EXPECT_EQ(Contents(lock), "taker");
      std::filesystem::remove(lock);
    }
  }
}

TEST_F(UnLockFileTest, TheRunsOwnLockIsRemovedAndNoLongerHeld) {
  LockFile(S(data));
  UnLockFile(S(data));
  EXPECT_FALSE(Present(lock));
  EXPECT_EQ(lordlock::LockStillHeld(S(data)).value, 0) << "no lock of it held: nothing to check";
}

}  // namespace

namespace {

using lordlock_test::InodeOf;

// Two of the game's nodes take the lock in turns, each holding it 200 ms
// and handing it over between two of the waiter's looks: the lock is never
// absent when the waiter looks, and no lock file lives 55 ticks.
class PeersTest : public LockFileTest {
 protected:
  // From the sleep `from` on (until `until`, 0 for ever), the holder changes
  // every 200 sleeps of 1 ms.
  void PeersTakeTurns(long from, long until) {
    dir.Write("KORVELLA.CFX", "node 1");
    FakeTime::onSleep = [this, from, until] {
      const long s = FakeTime::sleeps;
      // No turn is taken at `until` itself. With 20000 the last change of holder comes at sleep
      // 19800.
      if (until != 0 && s == until) return;
      if (s < from || (until != 0 && s > until) || s % 200 != 0) return;
      // The peers' files have contents while LockFile creates an empty one, so the contents tell
      // whose lock stands at the end.
      const std::string next = dir.Write("next.tmp", s % 400 == 0 ? "node 1" : "node 2");
      std::filesystem::rename(next, lock);
      lastTurn = rtl::TicksSinceMidnight();
    };
  }
  // Tick count at the latest change of holder, from which the timeout of a lock left behind is
  // measured.
  std::int32_t lastTurn = 0;
};

TEST_F(PeersTest, ThatNeverLetGoEndTheWaitWith5AtTheBoundBreakingNoLock) {
  PeersTakeTurns(0, 0);
  std::uint64_t holderBefore = 0;
  rtl::ErrorCause cause;
  const int code = RunErrorOf([&] {
    try {
      LockFile(S(data));
    } catch (const rtl::RunError& error) {
      // RunErrorOf keeps only the code, so the lock's inode and the error's cause are taken on the
      // way out, before the rethrow.
      holderBefore = InodeOf(lock);
      cause = error.cause();
      throw;
    }
  });
  EXPECT_EQ(code, 5);
  EXPECT_EQ(cause.file.view(), lock) << "the error names the lock file it waited for";
  EXPECT_STREQ(cause.reason, "the lock stayed taken by other programs for the whole 30-second wait");
  EXPECT_EQ(TicksWaited(), lordlock::kMostWaitTicks) << "the bound counts from the call's start";
  EXPECT_EQ(lordlock::kMostWaitTicks, 550);
  EXPECT_TRUE(Present(lock)) << "the holder's lock file is never broken";
  EXPECT_EQ(InodeOf(lock), holderBefore);
  EXPECT_NE(Contents(lock), "") << "the lock file is a peer's, not ours";
}

TEST_F(PeersTest, ALockLeftByTheLastOfThemIsStillTakenOverWithinTheBound) {
  PeersTakeTurns(0, 20000);  // 20 s of turns, then the last holder dies
  LockFile(S(data));
  EXPECT_EQ(Contents(lock), "") << "taken over: the lock file is ours";
  // The last turn at 29.8 s falls in tick 542, so the takeover comes at 597. That is 415 ticks
  // after the start, below the bound of 550.
  EXPECT_EQ(rtl::TicksSinceMidnight() - lastTurn, lordlock::kStaleTicks);
  EXPECT_LT(TicksWaited(), lordlock::kMostWaitTicks);
}

TEST_F(PeersTest, AGapBetweenTwoHoldersIsTaken) {
  PeersTakeTurns(0, 3000);
  // The capture copies the hook set by PeersTakeTurns before the assignment replaces it, so the
  // new hook calls the old one and not itself.
  FakeTime::onSleep = [this, turns = FakeTime::onSleep] {
    turns();
    // The holder of the fourth turn unlocks and the next node is slow to
    // come: the waiter's look falls into the gap.
    if (FakeTime::sleeps == 3000) std::remove(lock.c_str());
  };
  LockFile(S(data));
  EXPECT_EQ(FakeTime::sleeps, 3000);
  EXPECT_EQ(Contents(lock), "");
}

}  // namespace
