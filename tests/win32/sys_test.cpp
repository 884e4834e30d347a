// The Windows table of the fault seam: each call counted under its
// operation, the k-th failing once with the Windows error set, and every
// file service of the run-time reaching the system through it.
#include "rtl/win32/sys.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <string>

#include "rtl/dirwatch.h"
#include "rtl/dosfile.h"
#include "tests/rtl/dosfile_fixture.h"

namespace {

namespace dos = rtl::dos;
namespace sys = rtl::sys;

// NUL accepts writes and discards them, so a failure seen on this handle comes from the injected
// fault and not from a disk. The open itself goes through the seam and is counted under Op::Open.
HANDLE OpenNul() {
  return sys::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE, OPEN_EXISTING, 0);
}

class Sys : public rtltest::DosFile {};
namespace run = rtltest::services;

TEST_F(Sys, TheKthCallFailsOnceWithTheInjectedError) {
  const HANDLE nul = OpenNul();
  ASSERT_NE(nul, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  // The fault is armed for the second write: the first passes without firing it, the second fails,
  // and the third passes again.
  sys::InjectFault(sys::Op::Write, 2, ERROR_DISK_FULL);
  EXPECT_TRUE(sys::WriteFile(nul, "a", 1, &n));
  EXPECT_FALSE(sys::FaultFired());
  ::SetLastError(0);
  // The last error was set to 0 just before, so the value checked next must have been set by this
  // failing call.
  EXPECT_FALSE(sys::WriteFile(nul, "a", 1, &n));
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  EXPECT_TRUE(sys::FaultFired());
  EXPECT_TRUE(sys::WriteFile(nul, "a", 1, &n));  // once only
  // The failed write is counted with the two that succeeded, which makes 3. The open count of 1
  // comes from OpenNul, called before the fault was armed, so arming a write fault leaves that
  // count standing.
  EXPECT_EQ(sys::CallCount(sys::Op::Write), 3);
  EXPECT_EQ(sys::CallCount(sys::Op::Open), 1);
  EXPECT_EQ(sys::CallCount(sys::Op::Read), 0);
  EXPECT_TRUE(sys::CloseHandle(nul));
}

TEST_F(Sys, AFailedCloseStillReleasesTheHandle) {
  const HANDLE nul = OpenNul();
  ASSERT_NE(nul, INVALID_HANDLE_VALUE);
  sys::InjectFault(sys::Op::Close, 1, ERROR_IO_DEVICE);
  // The close reports failure yet has to release the handle, otherwise each injected close fault
  // would leak one.
  EXPECT_FALSE(sys::CloseHandle(nul));
  DWORD flags = 0;
  // This asks Windows directly, not through the seam; the query fails once the handle is closed.
  EXPECT_FALSE(::GetHandleInformation(nul, &flags)) << "the handle is still open";
}

// The watch and the console, which have no file service above them.
TEST_F(Sys, TheWatchAndTheConsoleCanFail) {
  // The entry has to exist, so that the watch fails because of the fault and not because there is
  // nothing to watch.
  Plant("KORVELLA.CFX", "");
  sys::InjectFault(sys::Op::Watch, 1, ERROR_ACCESS_DENIED);
  EXPECT_FALSE(rtl::WatchEntry(Name("KORVELLA.CFX"))) << "no watch: the wait sleeps instead";
  EXPECT_TRUE(sys::FaultFired());
  const HANDLE nul = OpenNul();
  DWORD n = 0;
  sys::InjectFault(sys::Op::Console, 1, ERROR_NO_DATA);
  // A write to a standard stream counts as a Console operation, so a fault armed there is met here
  // and not under Op::Write.
  EXPECT_FALSE(sys::WriteStandardStream(nul, "a", 1, &n));
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_NO_DATA));
  sys::CloseHandle(nul);
  EXPECT_STREQ(sys::OpName(sys::Op::Console), "console");
}

// Each file service fails where its call fails, with the DOS code of the
// Windows error for what it was doing.
struct ServiceFault {
  const char* name;
  sys::Op op;
  DWORD err;
  // The DOS code the service must return; 0 means it succeeds in spite of the fault.
  int code;
  int (*run)(const rtltest::DosFile&);
};
// googletest finds this overload through the argument's type and prints the case name instead of
// the bytes of the struct.
void PrintTo(const ServiceFault& c, std::ostream* os) { *os << c.name; }

class ServiceFaultTest : public Sys, public testing::WithParamInterface<ServiceFault> {};

TEST_P(ServiceFaultTest, GivesTheDosCodeOfTheWindowsError) {
  const ServiceFault& c = GetParam();
  Plant("f", "data");
  // Clearing between planting and arming gives the service a fresh start, so the fault is set for
  // its own first call of the operation.
  sys::ClearFaults();
  sys::InjectFault(c.op, 1, static_cast<int>(c.err));
  EXPECT_EQ(c.run(*this), c.code);
  // Without this check a row expecting 0 would also pass if the service never made the call at
  // all.
  EXPECT_TRUE(sys::FaultFired());
}

// The code depends on the service as well as on the error: ERROR_IO_DEVICE gives 161 for read and
// search but 160 for write, commit and close. A denied search does not stop a create, which
// returns 0, while the same denial makes a delete return 5.
INSTANTIATE_TEST_SUITE_P(
    Services, ServiceFaultTest,
    testing::Values(
        ServiceFault{"open_read_too_many", sys::Op::Open, ERROR_TOO_MANY_OPEN_FILES, 4,
                     run::OpenRead},
        ServiceFault{"open_read_denied", sys::Op::Open, ERROR_ACCESS_DENIED, 5, run::OpenRead},
        ServiceFault{"open_read_not_ready", sys::Op::Open, ERROR_NOT_READY, 152, run::OpenRead},
        ServiceFault{"create_write_protected", sys::Op::Open, ERROR_WRITE_PROTECT, 150,
                     run::Create},
        ServiceFault{"create_truncate_disk_full", sys::Op::Truncate, ERROR_DISK_FULL, 101,
                     run::Create},
        ServiceFault{"create_look_denied", sys::Op::Search, ERROR_ACCESS_DENIED, 0, run::Create},
        ServiceFault{"read_device_fault", sys::Op::Read, ERROR_IO_DEVICE, 161, run::Read},
        ServiceFault{"write_disk_full", sys::Op::Write, ERROR_DISK_FULL, 101, run::Write},
        ServiceFault{"write_device_fault", sys::Op::Write, ERROR_IO_DEVICE, 160, run::Write},
        ServiceFault{"commit_device_fault", sys::Op::Fsync, ERROR_IO_DEVICE, 160, run::Commit},
        ServiceFault{"close_device_fault", sys::Op::Close, ERROR_IO_DEVICE, 160, run::Close},
        ServiceFault{"delete_denied", sys::Op::Unlink, ERROR_ACCESS_DENIED, 5, run::Delete},
        ServiceFault{"delete_write_protected", sys::Op::Unlink, ERROR_WRITE_PROTECT, 150,
                     run::Delete},
        ServiceFault{"delete_look_denied", sys::Op::Search, ERROR_ACCESS_DENIED, 5, run::Delete},
        ServiceFault{"search_device_fault", sys::Op::Search, ERROR_IO_DEVICE, 161, run::Search},
        ServiceFault{"lock_denied", sys::Op::LockCreate, ERROR_ACCESS_DENIED, 5, run::CreateLock}),
    [](const testing::TestParamInfo<ServiceFault>& p) { return std::string(p.param.name); });

}  // namespace
