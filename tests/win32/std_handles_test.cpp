// A run started without a standard handle (a service, a detached process):
// each missing one is put on NUL at start-up, so standard input ends at
// once, as an empty pipe does, and every write to standard output fails as
// on a closed descriptor of Linux (6), before any file is touched.
#include <gtest/gtest.h>
#include <windows.h>

#include "rtl/console/console_device.h"
#include "rtl/std_descriptors.h"
#include "rtl/stdout_text.h"

namespace {

// Takes the three standard handles away for the test and gives them back.
class MissingStdHandlesTest : public testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 3; ++i) {
      saved_[i] = ::GetStdHandle(kWhich[i]);
      ::SetStdHandle(kWhich[i], nullptr);
    }
  }
  void TearDown() override {
    for (int i = 0; i < 3; ++i) {
      const HANDLE made = ::GetStdHandle(kWhich[i]);
      if (made != nullptr && made != saved_[i]) ::CloseHandle(made);
      ::SetStdHandle(kWhich[i], saved_[i]);
    }
  }
  static constexpr DWORD kWhich[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  HANDLE saved_[3] = {};
};

TEST_F(MissingStdHandlesTest, InputEndsAtOnceAndOutputFailsAsAClosedDescriptor) {
  rtl::OpenClosedStandardDescriptors();
  for (const DWORD which : kWhich) {
    const HANDLE h = ::GetStdHandle(which);
    EXPECT_TRUE(h != nullptr && h != INVALID_HANDLE_VALUE) << "handle " << which;
  }
  unsigned char key = 0;
  EXPECT_EQ(rtl::console::device::ReadSome(rtl::console::device::kStandardInput, &key, 1), 0);
  EXPECT_EQ(rtl::WriteOutput(1, "x", 1), rtl::dos::kInvalidHandle);
  EXPECT_EQ(rtl::WriteOutput(2, "x", 1), rtl::dos::kOk);
}

TEST_F(MissingStdHandlesTest, HandlesThatArePresentAreKept) {
  const HANDLE own = ::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                   0, nullptr);
  ASSERT_NE(own, INVALID_HANDLE_VALUE);
  ::SetStdHandle(STD_OUTPUT_HANDLE, own);
  rtl::OpenClosedStandardDescriptors();
  EXPECT_EQ(::GetStdHandle(STD_OUTPUT_HANDLE), own);
  EXPECT_EQ(rtl::WriteOutput(1, "x", 1), rtl::dos::kOk);
}

}  // namespace
