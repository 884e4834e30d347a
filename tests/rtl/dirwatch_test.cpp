/*
 * Tests the wait that sleeps until a watched directory entry changes. WatchEntry comes first and
 * sets the watch on one name; SleepUntilChange then returns when that entry is gone or replaced,
 * when a Ctrl-C arrives or when the time is up. A helper thread makes the change while the test's
 * own thread sleeps, and the seconds taken show whether the sleep was cut short.
 */
#include "rtl/dirwatch.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "break_fixture.h"
#include "rtl/ticks.h"
#include "rtl_fixture.h"

namespace {

constexpr int kLongMs = 10000;  // a wait that ends early has been woken

class DirWatchTest : public rtltest::ScratchDir {
 protected:
  void TearDown() override {
    // Undoes what TurnedOffEveryWaitIsTheSleep sets: its clock stands still and its sleep does not
    // wait, which would spoil the timing of later tests.
    rtl::SetDirWatchForTest(true);
    rtl::SetClockForTest(nullptr, nullptr);
    ScratchDir::TearDown();
  }
};

TEST_F(DirWatchTest, TheLockFileDeletedOrReplacedWakesTheSleep) {
  const std::string file = Path("KORVELLA.CFX");
  const auto remove = [file] { std::remove(file.c_str()); };
  // Renames another file over the watched name. The name is never missing, yet the file that was
  // being watched no longer stands there.
  const auto replace = [this, file] {
    Plant("NEXT", "");
    std::rename(Path("NEXT").c_str(), file.c_str());
  };
  for (const auto& change : {std::function<void()>(remove), std::function<void()>(replace)}) {
    Plant("KORVELLA.CFX", "");
    ASSERT_TRUE(rtl::WatchEntry(Name("KORVELLA.CFX")));
    // Five seconds lie far above the 30 ms before the change and well below the full sleep of ten.
    EXPECT_LT(rtltest::SecondsWhile([] { rtl::SleepUntilChange(kLongMs); }, 30, change), 5.0);
  }
}

// The lock wait watches the lock file, looks at it and then sleeps: an
// unlock that falls between the look and the sleep must not be slept
// through.
TEST_F(DirWatchTest, AChangeBeforeTheSleepIsNotMissed) {
  Plant("KORVELLA.CFX", "");
  ASSERT_TRUE(rtl::WatchEntry(Name("KORVELLA.CFX")));
  std::remove(Path("KORVELLA.CFX").c_str());
  // The press does nothing, so only the removal made before the sleep began can end it early.
  EXPECT_LT(rtltest::SecondsWhile([] { rtl::SleepUntilChange(kLongMs); }, 0, [] {}),
            5.0);
}

TEST_F(DirWatchTest, NothingAtTheNameHasNoWatch) {
  EXPECT_FALSE(rtl::WatchEntry(Name("KORVELLA.CFX")));
  // Here even the directory is missing.
  EXPECT_FALSE(rtl::WatchEntry(Name("NODIR/KORVELLA.CFX")));
}

// What happens to and beside the lock file while the wait sleeps, and what
// the sleep makes of it: files coming and going beside it never wake it.
struct WakeCase {
  const char* what;
  // The spelling on disk. The watch is asked for as KORVELLA.CFX in each case, so a lower-case
  // name here shows that the lock is found whatever its case.
  const char* lockAsPlanted;
  std::function<void(const rtltest::ScratchDir&)> change;
  rtl::Woken woken;
};

TEST_F(DirWatchTest, OnlyTheLockFileWakesTheSleep) {
  const WakeCase cases[] = {
      {"the lock deleted", "KORVELLA.CFX",
       [](const auto& d) { std::remove(d.Path("KORVELLA.CFX").c_str()); }, rtl::Woken::NameGone},
      {"a peer's lock in lower case deleted", "korvella.cfx",
       [](const auto& d) { std::remove(d.Path("korvella.cfx").c_str()); }, rtl::Woken::NameGone},
      {"the lock renamed away", "KORVELLA.CFX",
       [](const auto& d) { std::rename(d.Path("KORVELLA.CFX").c_str(), d.Path("OLD").c_str()); },
       rtl::Woken::NameGone},
      {"a new lock renamed over it", "KORVELLA.CFX",
       [](const auto& d) {
         d.Plant("NEW", "");
         std::rename(d.Path("NEW").c_str(), d.Path("KORVELLA.CFX").c_str());
       },
       rtl::Woken::NameGone},
      {"other files created and deleted beside it", "KORVELLA.CFX",
       [](const auto& d) {
         for (int i = 0; i < 50; ++i) {
           d.Plant("NEIGHBOUR.TMP", "");
           std::remove(d.Path("NEIGHBOUR.TMP").c_str());
         }
       },
       rtl::Woken::TimeUp},
  };
  for (const WakeCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes what an earlier case may have left, in either spelling, so that the watch finds just
    // the one lock planted next.
    for (const char* name : {"KORVELLA.CFX", "korvella.cfx", "OLD", "NEW"}) {
      std::remove(Path(name).c_str());
    }
    Plant(c.lockAsPlanted, "");
    ASSERT_TRUE(rtl::WatchEntry(Name("KORVELLA.CFX")));
    rtl::Woken woken = rtl::Woken::TimeUp;
    // A case that must not wake has to sleep its whole time, so it gets only 300 ms; the check for
    // 0.29 seconds allows for rounding.
    const int sleepMs = c.woken == rtl::Woken::TimeUp ? 300 : kLongMs;
    const double seconds = rtltest::SecondsWhile(
        [&] { woken = rtl::SleepUntilChange(sleepMs); }, 30, [&] { c.change(*this); });
    EXPECT_EQ(woken, c.woken);
    if (c.woken == rtl::Woken::TimeUp) {
      EXPECT_GE(seconds, 0.29) << "woken by a file that is not the lock";
    } else {
      EXPECT_LT(seconds, 5.0);
    }
  }
}

// Outside the test so that the sleep function below can write to it without a capture.
int askedMs = 0;

TEST_F(DirWatchTest, TurnedOffEveryWaitIsTheSleep) {
  rtl::SetDirWatchForTest(false);
  // The clock stands at 0 and the sleep only notes what it was asked for, so no real time passes.
  rtl::SetClockForTest([] { return std::int64_t{0}; }, [](int ms) { askedMs = ms; });
  Plant("KORVELLA.CFX", "");
  EXPECT_FALSE(rtl::WatchEntry(Name("KORVELLA.CFX")));
  rtl::SleepUntilChange(7);
  EXPECT_EQ(askedMs, 7);
}

class DirWatchBreakTest : public rtltest::BreakTest {};

TEST_F(DirWatchBreakTest, ACtrlCCutsTheSleepShort) {
  // A directory nobody else touches, so only the Ctrl-C can end the sleep.
  const testsupport::ScratchDir quiet("watch");
  const std::string lock = quiet.Write("KORVELLA.CFX");
  ASSERT_TRUE(rtl::WatchEntry(rtl::String(lock)));
  // pthread_self() is evaluated here, on the thread that is about to sleep, and not on the helper,
  // so the signal interrupts the sleep itself.
  EXPECT_LT(rtltest::SecondsWhile([] { rtl::SleepUntilChange(kLongMs); }, 30, rtltest::CtrlCOn(pthread_self())),
            5.0);
  EXPECT_EQ(rtl::BreakPending, 1);
}

}  // namespace
