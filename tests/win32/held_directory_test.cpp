// The held directory on Windows: open for the run without delete sharing,
// it cannot be renamed away while the run works in it. Wine renames such a
// directory all the same; there the test says so and skips.
#include "rtl/held_directory.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "tests/support/scratch_dir.h"

namespace {

bool RenamesADirectoryHeldOpen(const testsupport::ScratchDir& dir) {
  ::CreateDirectoryW((dir / "probe").c_str(), nullptr);
  const HANDLE h = ::CreateFileW((dir / "probe").c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  const bool renamed = ::MoveFileW((dir / "probe").c_str(), (dir / "probe.away").c_str()) != 0;
  ::CloseHandle(h);
  return renamed;
}

TEST(HeldDirectory, CannotBeRenamedAwayWhileHeld) {
  const testsupport::ScratchDir dir;
  if (RenamesADirectoryHeldOpen(dir)) {
    GTEST_SKIP() << "this system renames a directory held open without delete sharing (wine does)";
  }
  ::CreateDirectoryW((dir / "addon").c_str(), nullptr);
  rtl::HoldDirectory(dir.Name("addon\\"));
  EXPECT_EQ(::MoveFileW((dir / "addon").c_str(), (dir / "addon.away").c_str()), 0);
  rtl::LetGoOfHeldDirectoryForTest();
  EXPECT_NE(::MoveFileW((dir / "addon").c_str(), (dir / "addon.away").c_str()), 0);
}

}  // namespace
