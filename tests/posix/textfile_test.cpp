// The text files' cases that only POSIX has: a device that is always full.
#include <gtest/gtest.h>

#include <string>

#include "rtl/textfile.h"
#include "tests/rtl/rtl_fixture.h"

namespace {

using rtl::String;
using rtl::TextFile;
namespace dos = rtl::dos;

class TextFileTest : public rtltest::ScratchDir {};

TEST_F(TextFileTest, AFullDiskGives101AtTheWriteThatFlushesOrAtTheClose) {
  TextFile f;
  rtl::Assign(f, String("/dev/full"));
  rtl::Rewrite(f);
  ASSERT_EQ(rtl::InOutRes, 0);
  rtl::Write(f, std::string(127, 'a'));
  EXPECT_EQ(rtl::InOutRes, 0);
  rtl::Write(f, "b");  // fills the block
  EXPECT_EQ(rtl::InOutRes, dos::kDiskWriteError.value);
  rtl::InOutRes = 0;
  rtl::Write(f, "short");
  EXPECT_EQ(rtl::InOutRes, 0);
  rtl::Close(f);
  EXPECT_EQ(rtl::InOutRes, dos::kDiskWriteError.value);
  rtl::InOutRes = 0;
  EXPECT_EQ(f.mode, rtl::TextMode::Closed);  // the handle is gone all the same
}

}  // namespace
