// Ctrl-C on Windows comes on a thread of its own: it must still end a read
// that blocks on a pipe and a wait for the lock file, at once, and a write
// that blocks on a full pipe once the output's grace is spent.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <string>
#include <thread>

#include "rtl/ctrlbreak.h"
#include "rtl/dirwatch.h"
#include "rtl/dosfile.h"
#include "rtl/exitseq.h"
#include "rtl/runerror.h"
#include "rtl/stdout_text.h"
#include "rtl/ticks.h"
#include "rtl/win32/breakevent.h"
#include "rtl/win32/handles.h"
#include "tests/support/scratch_dir.h"

namespace {

class BreakTest : public testing::Test {
 protected:
  void SetUp() override { rtl::InstallSignalHandlers(); }
  void TearDown() override {
    rtl::BreakPending = 0;
    ::ResetEvent(rtl::win32::BreakEvent());
  }
  // Presses Ctrl-C from another thread after a while, as the console does;
  // pressedAt_ says when, however late a loaded machine ran the thread.
  std::thread PressCtrlCSoon() {
    return std::thread([this] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      pressedAt_ = std::chrono::steady_clock::now();
      rtl::win32::RaiseBreak();
    });
  }
  // A wait that ends this far short of its bound was ended by the Ctrl-C.
  static constexpr int kBoundMs = 30000;
  static constexpr auto kWellBefore = std::chrono::milliseconds(kBoundMs / 2);
  std::chrono::steady_clock::time_point pressedAt_;
};

TEST_F(BreakTest, EndsAReadThatBlocksOnAPipeWith255) {
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  ASSERT_TRUE(::CreatePipe(&readEnd, &writeEnd, nullptr, 0));
  const rtl::dos::Handle h = rtl::win32::AdoptHandle(readEnd);
  std::thread press = PressCtrlCSoon();
  int code = -1;
  try {
    char buf[16];
    std::size_t got = 0;
    rtl::dos::Read(h, buf, sizeof buf, got);
  } catch (const rtl::ProgramExit& exit) {
    code = exit.code();
  }
  press.join();
  EXPECT_EQ(code, rtl::kBreakExitCode);
  ::CloseHandle(writeEnd);
  rtl::BreakPending = 0;
  rtl::dos::Close(h);
}

TEST_F(BreakTest, EndsTheWaitForTheLockFileToChange) {
  testsupport::ScratchDir dir;
  dir.Write("KORVELLA.CFX", "");
  ASSERT_TRUE(rtl::WatchEntry(dir.Name("KORVELLA.CFX")));
  std::thread press = PressCtrlCSoon();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(rtl::SleepUntilChange(kBoundMs), rtl::Woken::TimeUp);
  const auto waited = std::chrono::steady_clock::now() - start;
  press.join();
  EXPECT_LT(waited, kWellBefore);
}

TEST_F(BreakTest, EndsASleep) {
  std::thread press = PressCtrlCSoon();
  const auto start = std::chrono::steady_clock::now();
  rtl::SleepMs(kBoundMs);
  const auto waited = std::chrono::steady_clock::now() - start;
  press.join();
  EXPECT_EQ(rtl::BreakPending, 1);
  EXPECT_LT(waited, kWellBefore);
}

// A reader that stopped reading must not hold the ending run: after the
// Ctrl-C the output has its grace of about a second, then the rest goes.
TEST_F(BreakTest, ABlockedWriteToAFullPipeEndsWithinTheGrace) {
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  ASSERT_TRUE(::CreatePipe(&readEnd, &writeEnd, nullptr, 4096));
  const HANDLE savedOut = ::GetStdHandle(STD_OUTPUT_HANDLE);
  ::SetStdHandle(STD_OUTPUT_HANDLE, writeEnd);
  const std::string lots(1 << 20, 'x');
  std::thread press = PressCtrlCSoon();
  const rtl::dos::DosCode code = rtl::WriteOutput(1, lots.data(), lots.size());
  const auto ended = std::chrono::steady_clock::now();
  press.join();
  const auto waited = ended - pressedAt_;
  ::SetStdHandle(STD_OUTPUT_HANDLE, savedOut);
  ::CloseHandle(writeEnd);
  ::CloseHandle(readEnd);
  rtl::BreakPressed = 0;
  EXPECT_EQ(code, rtl::dos::kOk) << "the rest is dropped for the ending run, not failed";
  EXPECT_GE(waited, std::chrono::milliseconds(rtl::kBreakGraceMs));
  EXPECT_LT(waited, std::chrono::milliseconds(rtl::kBreakGraceMs + 2000));
}

}  // namespace
