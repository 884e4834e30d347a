// What the lock tests share: a scratch directory holding the data and lock
// files, a clock that only moves when LockFile sleeps, and a clean run-time
// state around each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "lock/lordlock.h"
#include "rtl/bstring.h"
#include "rtl/ctrlbreak.h"
#include "rtl/dirwatch.h"
#include "rtl/dosentry.h"
#include "rtl/runerror.h"
#include "rtl/sys.h"
#include "rtl/ticks.h"
#include "tests/support/run_time_state.h"
#include "tests/support/scratch_dir.h"

namespace lordlock_test {

inline constexpr std::int64_t kNsPerMs = 1000000;

// The fake clock starts where the fixture sets it and moves only by the
// sleeps of the code under test; onSleep plays the other programs.
struct FakeTime {
  static inline std::int64_t nowNs = 0;
  static inline long sleeps = 0;
  static inline std::function<void()> onSleep;

  static std::int64_t Clock() { return nowNs; }
  // A wait that outlasts any the tests set up is a hang: end the test.
  static constexpr long kMostSleeps = 100000;

  static void Sleep(int ms) {
    nowNs += ms * kNsPerMs;
    if (++sleeps > kMostSleeps) throw std::runtime_error("the wait never ended");
    if (onSleep) onSleep();
  }
};

inline rtl::String S(const std::string& text) { return rtl::String(text); }

inline bool Present(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

// The entry's number on its volume (its inode); 0 when nothing stands there.
inline std::uint64_t InodeOf(const std::string& path) {
  rtl::dos::EntryIdentity id;
  return rtl::dos::IdentityOf(S(path), id) ? id.inode : 0;
}

inline std::string Contents(const std::string& path) { return testsupport::FileContents(path); }

// Each test starts with no pending I/O error, no Ctrl-C, no injected fault,
// and the fake clock at 10 s since the program's start; every wait of
// LockFile goes through the fake sleep.
class LockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ClearRunTimeState();
    lordlock::ForgetHeldLocksForTest();
    FakeTime::nowNs = 0;
    FakeTime::sleeps = 0;
    FakeTime::onSleep = nullptr;
    rtl::SetClockForTest(FakeTime::Clock, FakeTime::Sleep);
    rtl::SetDirWatchForTest(false);
    FakeTime::nowNs = 10000 * kNsPerMs;
  }
  void TearDown() override {
    FakeTime::onSleep = nullptr;
    rtl::SetClockForTest(nullptr, nullptr);
    rtl::SetDirWatchForTest(true);
    testsupport::ClearRunTimeState();
    lordlock::ForgetHeldLocksForTest();
  }

  // Runs body and gives the code of the run-time error it ended with, 0 when
  // it returned.
  template <typename Body>
  static int RunErrorOf(Body body) {
    try {
      body();
    } catch (const rtl::RunError& error) {
      return error.code();
    }
    return 0;
  }

  testsupport::ScratchDir dir{"lordlock"};
  const std::string data = dir.File("KORVELLA.CFG");
  const std::string lock = dir.File("KORVELLA.CFX");
};

}  // namespace lordlock_test
