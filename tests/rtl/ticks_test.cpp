#include "rtl/ticks.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdint>

#include "break_fixture.h"
#include "rtl/ctrlbreak.h"

namespace {

std::int64_t fakeNs = 0;
std::int64_t FakeClock() { return fakeNs; }
void NoSleep(int) {}

class TicksTest : public ::testing::Test {
 protected:
  void TearDown() override { rtl::SetClockForTest(nullptr, nullptr); }
};

TEST_F(TicksTest, CountAtTheBiosRateFromTheStart) {
  constexpr std::int64_t kMs = 1000000;
  constexpr std::int64_t kSecond = 1000 * kMs;
  const struct {
    std::int64_t sinceStartNs;
    std::int32_t ticks;
  } cases[] = {
      {0, 0},
      {54925493, 0},  // one tick is 65536/1193180 s
      {54925494, 1},
      {kSecond, 18},
      {3020902000, 54},  // the 55th tick falls just past 3.0209 s
      {3020903000, 55},
      {3600 * kSecond, 65543},
      {86400 * kSecond, 1573040},  // a full day, where the BIOS count restarts
      {90000 * kSecond, 1638583},  // and this one does not
  };
  const std::int64_t startNs = 5 * kSecond;  // the clock's own zero is not the start
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sinceStartNs);
    fakeNs = startNs;
    rtl::SetClockForTest(FakeClock, NoSleep);
    fakeNs = startNs + c.sinceStartNs;
    EXPECT_EQ(rtl::TicksSinceMidnight(), c.ticks);
  }
}

TEST_F(TicksTest, RealClockMovesForward) {
  const std::int32_t before = rtl::TicksSinceMidnight();
  rtl::SleepMs(120);
  const std::int32_t after = rtl::TicksSinceMidnight();
  EXPECT_GE(after - before, 2);  // 120 ms is more than two ticks
  EXPECT_GE(before, 0);
}

class SleepBreakTest : public rtltest::BreakTest {};

TEST_F(SleepBreakTest, APendingCtrlCSkipsTheSleep) {
  rtl::BreakPending = 1;
  EXPECT_LT(rtltest::SecondsWhile([] { rtl::SleepMs(10000); }, 0, [] {}), 5.0);
}

TEST_F(SleepBreakTest, ACtrlCCutsTheSleepShort) {
  EXPECT_LT(rtltest::SecondsWhile([] { rtl::SleepMs(10000); }, 30, rtltest::CtrlCOn(pthread_self())), 5.0);
  EXPECT_EQ(rtl::BreakPending, 1);
}

}  // namespace
