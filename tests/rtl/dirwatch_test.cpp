#include "rtl/dirwatch.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "break_fixture.h"
#include "rtl/ticks.h"
#include "rtl_fixture.h"

namespace {

constexpr int kLongMs = 10000;  // a wait that ends early has been woken

class DirWatchTest : public rtltest::ScratchDir {
 protected:
  void TearDown() override {
    rtl::SetDirWatchForTest(true);
    rtl::SetClockForTest(nullptr, nullptr);
    ScratchDir::TearDown();
  }
};

TEST_F(DirWatchTest, AnEntryCreatedOrDeletedWakesTheSleep) {
  ASSERT_TRUE(rtl::WatchDirectoryOf(Name("KORVELLA.CFX")));
  const std::string file = Path("KORVELLA.CFX");
  const auto create = [file] { std::ofstream{file}; };
  const auto remove = [file] { std::remove(file.c_str()); };
  EXPECT_LT(rtltest::SecondsWhile([] { rtl::SleepUntilChange(kLongMs); }, 30, create),
            5.0);
  EXPECT_LT(rtltest::SecondsWhile([] { rtl::SleepUntilChange(kLongMs); }, 30, remove),
            5.0);
}

// The lock wait looks at the lock file and then sleeps: an unlock that falls
// between the two must not be slept through.
TEST_F(DirWatchTest, AChangeBeforeTheSleepIsNotMissed) {
  ASSERT_TRUE(rtl::WatchDirectoryOf(Name("KORVELLA.CFX")));
  Plant("KORVELLA.CFX", "");
  EXPECT_LT(rtltest::SecondsWhile([] { rtl::SleepUntilChange(kLongMs); }, 0, [] {}),
            5.0);
}

TEST_F(DirWatchTest, AMissingDirectoryHasNoWatch) {
  EXPECT_FALSE(rtl::WatchDirectoryOf(Name("NODIR/KORVELLA.CFX")));
}

int askedMs = 0;

TEST_F(DirWatchTest, TurnedOffEveryWaitIsTheSleep) {
  rtl::SetDirWatchForTest(false);
  rtl::SetClockForTest([] { return std::int64_t{0}; }, [](int ms) { askedMs = ms; });
  EXPECT_FALSE(rtl::WatchDirectoryOf(Name("KORVELLA.CFX")));
  rtl::SleepUntilChange(7);
  EXPECT_EQ(askedMs, 7);
}

class DirWatchBreakTest : public rtltest::BreakTest {};

TEST_F(DirWatchBreakTest, ACtrlCCutsTheSleepShort) {
  // A directory nobody else touches, so only the Ctrl-C can end the sleep.
  char quiet[] = "/tmp/korv-watch-XXXXXX";
  ASSERT_NE(mkdtemp(quiet), nullptr);
  ASSERT_TRUE(rtl::WatchDirectoryOf(rtl::String(std::string(quiet) + "/KORVELLA.CFX")));
  EXPECT_LT(rtltest::SecondsWhile([] { rtl::SleepUntilChange(kLongMs); }, 30, rtltest::CtrlCOn(pthread_self())),
            5.0);
  EXPECT_EQ(rtl::BreakPending, 1);
  rmdir(quiet);
}

}  // namespace
