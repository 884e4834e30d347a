// The lock wait's watch on Windows: the sleep ends when the watched lock
// file loses its name, and sleeps on through other files' changes beside it.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "rtl/dirwatch.h"
#include "tests/support/scratch_dir.h"

namespace {

using Change = std::function<void(const testsupport::ScratchDir&)>;

// A sleep that ends before this bound was woken, however slow the machine;
// one that should sleep through its neighbours' changes gets a short one.
constexpr int kLongMs = 30000;
constexpr int kShortMs = 1500;

struct DirWatchCase {
  const char* name;
  Change change;  // made from another thread while the sleep runs
  rtl::Woken woken;
};

class DirWatchTest : public testing::TestWithParam<DirWatchCase> {};

TEST_P(DirWatchTest, TheSleepEndsOnlyWhenTheLockFileLosesItsName) {
  testsupport::ScratchDir dir;
  dir.Write("KORVELLA.CFX", "");
  ASSERT_TRUE(rtl::WatchEntry(dir.Name("korvella.cfx")));
  std::thread change([&dir] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    GetParam().change(dir);
  });
  const bool timesOut = GetParam().woken == rtl::Woken::TimeUp;
  const auto start = std::chrono::steady_clock::now();
  const rtl::Woken woken = rtl::SleepUntilChange(timesOut ? kShortMs : kLongMs);
  const auto waited = std::chrono::steady_clock::now() - start;
  change.join();
  EXPECT_EQ(static_cast<int>(woken), static_cast<int>(GetParam().woken));
  if (timesOut) {
    EXPECT_GE(waited, std::chrono::milliseconds(kShortMs - 100));
  }
}

const DirWatchCase kCases[] = {
    {"deleted", [](const testsupport::ScratchDir& d) { std::filesystem::remove(d / "KORVELLA.CFX"); },
     rtl::Woken::NameGone},
    {"renamed_away",
     [](const testsupport::ScratchDir& d) {
       std::filesystem::rename(d / "KORVELLA.CFX", d / "OTHER.CFX");
     },
     rtl::Woken::NameGone},
    {"another_renamed_over_it",
     [](const testsupport::ScratchDir& d) {
       d.Write("NEXT.TMP", "x");
       ASSERT_TRUE(::MoveFileExW((d / "NEXT.TMP").c_str(), (d / "KORVELLA.CFX").c_str(),
                                 MOVEFILE_REPLACE_EXISTING))
           << ::GetLastError();
     },
     rtl::Woken::NameGone},
    {"other_files_come_and_go",
     [](const testsupport::ScratchDir& d) {
       for (int i = 0; i < 5; ++i) {
         d.Write("SCORES.DAT", "x");
         std::filesystem::remove(d / "SCORES.DAT");
       }
     },
     rtl::Woken::TimeUp},
};

INSTANTIATE_TEST_SUITE_P(Changes, DirWatchTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<DirWatchCase>& row) {
                           return std::string(row.param.name);
                         });

TEST(DirWatchTest, NothingToWatchWhereNoFileStands) {
  testsupport::ScratchDir dir;
  EXPECT_FALSE(rtl::WatchEntry(dir.Name("KORVELLA.CFX")));
}

}  // namespace
