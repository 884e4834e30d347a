// The earlier KORVELLA.DAT written in place (root's file, writable by all,
// in a run as nobody), struck at each step of the overwrite: killed
// outright before it, between the new bytes and the cut, at the flush, or
// with a flush that fails. A reader of KORVELLA.DAT reads up to the first
// Ctrl-Z; what it finds is the earlier file or the new one at every moment,
// and a run that reports a failure leaves the earlier file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/fault/as_nobody.h"
#include "tests/fault/run_outcome.h"
#include "tests/fault/sample_addon.h"
#include "tests/fault/strace_injection.h"
#include "tests/support/addon_dir.h"
#include "tests/support/spawn_run.h"

namespace {

using faulttool::SampleAddon;

constexpr int kKilled = -1;  // the exit code of a run a signal ended

// What the IGM's readers see of a KORVELLA.DAT: its bytes up to the first Ctrl-Z.
std::string AsReadersSeeIt(const std::string& bytes) { return bytes.substr(0, bytes.find('\x1a')); }

enum class Seen { Earlier, New };

struct InPlaceCase {
  const char* name;
  const char* faultSetting;  // the environment of korvconv-fault; nullptr: strace
  const char* injection;     // strace's injection for the product binary
  int exitCode;
  Seen seen;
  bool exactlyTheEarlierBytes;  // not only as the readers see it
};

const InPlaceCase kCases[] = {
    {"killed_before_the_overwrite", "KORV_SIGNAL=write:1:SIGKILL", nullptr, kKilled, Seen::Earlier,
     true},
    {"killed_between_the_overwrite_and_the_cut", "KORV_SIGNAL=truncate:1:SIGKILL", nullptr,
     kKilled, Seen::New, false},
    {"killed_at_the_flush", "KORV_SIGNAL=fsync:1:SIGKILL", nullptr, kKilled, Seen::New, false},
    // The overwrite and the cut are done; the bytes' way to the disk fails.
    {"flush_fails", nullptr, "fsync:error=EIO:when=1", 160, Seen::Earlier, true},
    {"flush_fails_in_the_fault_seam", "KORV_FAULT=fsync:1:EIO", nullptr, 160, Seen::Earlier, true},
};


class InPlace : public testing::TestWithParam<InPlaceCase> {};

TEST_P(InPlace, ReadersFindTheEarlierOrTheNewFileWhole) {
  const InPlaceCase& c = GetParam();
  std::string why;
  if (!faulttool::RunsAsNobodyPossible()) GTEST_SKIP() << "needs root, setpriv and the user nobody";
  if (c.injection != nullptr && !faulttool::StraceCanInject(c.injection, why)) {
    GTEST_SKIP() << why;
  }
  ASSERT_GT(faulttool::EarlierDat().size(), faulttool::NewDat().size())
      << "the earlier file must be the longer one";
  const SampleAddon addon(c.faultSetting != nullptr ? KORVCONV_FAULT_BIN : KORVCONV_BIN);
  addon.Lay(true);
  // The add-on directory nobody may write in, with root's KORVELLA.DAT
  // writable by all: its owner cannot be kept, so it is written in place.
  ASSERT_TRUE(faulttool::HandToNobody(addon, 0666));

  testsupport::Command command{"/usr/bin/setpriv",
                               {"--reuid=nobody", "--regid=nogroup", "--clear-groups"},
                               "/", faulttool::kTypedAnswers, {}};
  if (c.faultSetting != nullptr) {
    command.args.push_back(addon.Program());
    command.env.push_back(c.faultSetting);
  } else {
    const std::vector<std::string> strace = faulttool::StraceInjecting(c.injection);
    command.args.insert(command.args.end(), strace.begin(), strace.end());
    command.args.push_back(addon.Program());
    command.env.push_back(faulttool::kTracedEnvironment);
  }
  const testsupport::RunResult run = testsupport::Run(command);

  EXPECT_EQ(run.exitCode, c.exitCode) << faulttool::Describe(run);
  if (c.exitCode > 0) {
    EXPECT_EQ(faulttool::ViewOf(run.out).runError, c.exitCode);
  }
  const std::optional<std::string> dat = addon.Read("KORVELLA.DAT");
  ASSERT_TRUE(dat);
  const std::string& expected =
      c.seen == Seen::Earlier ? faulttool::EarlierDat() : faulttool::NewDat();
  EXPECT_EQ(AsReadersSeeIt(*dat), expected);
  if (c.exactlyTheEarlierBytes) {
    EXPECT_EQ(*dat, faulttool::EarlierDat());
  }
  struct stat st {};
  ASSERT_EQ(::stat(addon.File("KORVELLA.DAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u) << "written in place, the file is still root's";
  std::vector<std::string> temporary;
  for (const std::string& name : addon.Entries()) {
    if (faulttool::IsTemporaryName(name)) temporary.push_back(name);
  }
  EXPECT_EQ(temporary, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Steps, InPlace, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<InPlaceCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
