// Writing an earlier file over in place: whichever step fails, the file is
// the earlier one, whole, never the new bytes over the tail of the old ones
// or a file cut short; without a failure it is the new one.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "rtl/posix/replacefile_steps.h"
#include "rtl/posix/sys.h"
#include "tests/rtl/rtl_fixture.h"

namespace {

using rtl::sys::Op;

const std::string kShort = "short\r\n";
const std::string kLong = std::string(300, 'L') + "\r\n";

struct OverwriteCase {
  const char* name;
  bool earlierLonger;  // else the new bytes are the longer ones
  Op op;
  long k;  // 0: no fault
  int err;
  int code;
  bool endsNew;  // else the earlier file stands
};

const OverwriteCase kCases[] = {
    {"shorter_file", true, Op::Count, 0, 0, 0, true},
    {"longer_file", false, Op::Count, 0, 0, 0, true},
    {"earlier_bytes_unreadable", true, Op::Read, 1, EIO, 161, false},
    {"write_refused", true, Op::Write, 1, ENOSPC, 101, false},
    {"longer_write_refused", false, Op::Write, 1, EIO, 160, false},
    {"cut_refused", true, Op::Truncate, 1, EIO, 160, false},
    // The bytes are all there, but a run that reports a failure leaves the
    // earlier file: the old bytes go back and are flushed.
    {"flush_fault", true, Op::Fsync, 1, EIO, 160, false},
    {"longer_flush_fault", false, Op::Fsync, 1, EIO, 160, false},
};

class OverwriteInPlace : public rtltest::ScratchDir,
                         public testing::WithParamInterface<OverwriteCase> {};

TEST_P(OverwriteInPlace, LeavesTheEarlierOrTheNewFileWhole) {
  const OverwriteCase& c = GetParam();
  const std::string& earlier = c.earlierLonger ? kLong : kShort;
  const std::string& replacement = c.earlierLonger ? kShort : kLong;
  Plant("KORVELLA.DAT", earlier);
  const int fd = open(Path("KORVELLA.DAT").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  if (c.k > 0) rtl::sys::InjectFault(c.op, c.k, c.err);
  const auto* bytes = reinterpret_cast<const unsigned char*>(replacement.data());
  EXPECT_EQ(rtl::dos::OverwriteInPlace(fd, bytes, replacement.size()).value, c.code);
  EXPECT_EQ(rtl::sys::FaultFired(), c.k > 0);
  EXPECT_EQ(Contents("KORVELLA.DAT"), c.endsNew ? replacement : earlier);
  EXPECT_EQ(close(fd), -1) << "the handle was left open";
}

INSTANTIATE_TEST_SUITE_P(Steps, OverwriteInPlace, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<OverwriteCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
