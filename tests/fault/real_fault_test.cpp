// The product binary against real faults of the system rather than injected
// ones: a tiny tmpfs that is full or has no inode left, a directory mounted
// read-only (both in a private mount namespace, so nothing outside sees
// them), and a run as an unprivileged user, since root ignores permission
// bits. Each ends with the DOS code of that fault and loses nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>


#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/fault/as_nobody.h"
#include "tests/fault/run_outcome.h"
#include "tests/fault/sample_addon.h"
#include "tests/support/spawn_run.h"
#include "tests/support/addon_dir.h"

namespace {

using faulttool::SampleAddon;
using faulttool::Stage;

// Exit code of the scripts below when the namespace cannot be set up.
constexpr int kNoMount = 200;

// In a private mount namespace: a tmpfs with options $3 at $2, the sample
// of $1 copied in, the program bound in from $1 (it works on the directory
// its path names), then $4 to fill it up. After the run the tmpfs's entries
// replace the sample in $1, so the test sees what the run left.
constexpr const char* kTmpfsRun = R"(
D="$1"; M="$2"
mount -t tmpfs -o "$3" tmpfs "$M" || exit 200
cp -p "$D/KORVELLA.CFG" "$D/censor.dat" "$M/"
[ -e "$D/KORVELLA.DAT" ] && cp -p "$D/KORVELLA.DAT" "$M/"
touch "$M/korvconv" && mount --bind "$D/korvconv" "$M/korvconv" || exit 200
eval "$4"
"$M/korvconv"; rc=$?
umount "$M/korvconv"; rm -f "$M/korvconv" "$M"/filler*
rm -f "$D/KORVELLA.CFG" "$D/censor.dat" "$D/KORVELLA.DAT"
cp -a "$M/." "$D/"
exit $rc
)";

// The add-on directory $1 bound read-only over itself.
constexpr const char* kReadOnlyRun = R"(
mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" "$1" || exit 200
exec "$1/korvconv"
)";

constexpr const char* kFillBlocks = "cat /dev/zero > \"$M/filler\" 2>/dev/null";
// Every inode taken, then one given back: enough for one lock file at a
// time, none for the new file beside the lock.
constexpr const char* kFillInodesButOne =
    "i=0; while touch \"$M/filler$i\" 2>/dev/null; do i=$((i+1)); done; rm -f \"$M/filler0\"";

bool MountNamespaceAvailable(std::string& why) {
  testsupport::Command probe{PRIVATE_MOUNTS_BIN, {"true"}, {}, {}, {}};
  const testsupport::RunResult result = testsupport::Run(probe);
  why = result.err;
  return result.exitCode == 0;
}

struct RealFaultCase {
  const char* name;
  bool readOnlyMount;       // else a tmpfs
  const char* tmpfsOptions;
  const char* fill;
  bool earlierDat;
  int exitCode;
  faulttool::Stage stage;  // where the run ended
  bool daxLeft;            // the run ended while it held the lock of KORVELLA.DAT
};

// Failure messages name the case as its test name does.
void PrintTo(const RealFaultCase& c, std::ostream* os) { *os << c.name; }

const RealFaultCase kMountCases[] = {
    {"full_disk", false, "size=64k,nr_inodes=64", kFillBlocks, true, 101, Stage::Writing, true},
    {"full_disk_no_earlier_file", false, "size=64k,nr_inodes=64", kFillBlocks, false, 101,
     Stage::Writing, true},
    {"no_inode_for_the_new_file", false, "size=256k,nr_inodes=64", kFillInodesButOne, true, 101,
     Stage::Writing, true},
    // Not even the lock of KORVELLA.CFG can be made.
    {"read_only_mount", true, "", "", true, 150, Stage::Reading, false},
};

class RealFault : public testing::TestWithParam<RealFaultCase> {};

TEST_P(RealFault, EndsWithItsDosCodeAndLosesNothing) {
  const RealFaultCase& c = GetParam();
  std::string why;
  if (!MountNamespaceAvailable(why)) {
    GTEST_SKIP() << why;
  }
  const SampleAddon addon(KORVCONV_BIN);
  addon.Lay(c.earlierDat);
  const testsupport::AddonDir mountPoint;
  testsupport::Command command{PRIVATE_MOUNTS_BIN, {"sh", "-c"}, {}, faulttool::kTypedAnswers, {}};
  if (c.readOnlyMount) {
    command.args.insert(command.args.end(), {kReadOnlyRun, "sh", addon.path()});
  } else {
    command.args.insert(command.args.end(),
                        {kTmpfsRun, "sh", addon.path(), mountPoint.path(), c.tmpfsOptions, c.fill});
  }
  const testsupport::RunResult run = testsupport::Run(command);
  if (run.exitCode == kNoMount) {
    GTEST_SKIP() << "the mount was refused: " << run.err;
  }

  EXPECT_EQ(run.exitCode, c.exitCode) << faulttool::Describe(run);
  const faulttool::ScreenView view = faulttool::ViewOf(run.out);
  EXPECT_EQ(view.runError, c.exitCode) << faulttool::Describe(run);
  EXPECT_EQ(view.stage, c.stage) << faulttool::Describe(run);
  const faulttool::DirCheck dir = faulttool::CheckAddonAfterRun(addon, c.earlierDat);
  EXPECT_EQ(dir.problems, std::vector<std::string>{});
  EXPECT_EQ(dir.dat, c.earlierDat ? faulttool::DatState::Earlier : faulttool::DatState::Absent);
  EXPECT_FALSE(dir.cfxLeft);
  EXPECT_EQ(dir.daxLeft, c.daxLeft);
}

INSTANTIATE_TEST_SUITE_P(Mounts, RealFault, testing::ValuesIn(kMountCases),
                         [](const testing::TestParamInfo<RealFaultCase>& param) {
                           return std::string(param.param.name);
                         });

// Runs as nobody: the owner and mode of the directory and of the two
// configuration files decide which step is refused.
struct PermissionCase {
  const char* name;
  bool directoryWritable;  // by nobody
  mode_t cfgMode;          // root's file
  int exitCode;
  Stage stage;
  bool cfxLeft;
  bool daxLeft;
};

// Failure messages name the case as its test name does.
void PrintTo(const PermissionCase& c, std::ostream* os) { *os << c.name; }

const PermissionCase kPermissionCases[] = {
    // No lock file can be made beside the configuration.
    {"directory_not_writable", false, 0644, 5, Stage::Reading, false, false},
    // KORVELLA.CFG is locked but cannot be opened.
    {"configuration_unreadable", true, 0600, 5, Stage::Reading, true, false},
    // The earlier KORVELLA.DAT is root's: its owner cannot be kept, so it
    // would be written in place, and its open for writing is refused.
    {"earlier_file_of_another_user", true, 0644, 5, Stage::Writing, false, true},
};

class AsAnotherUser : public testing::TestWithParam<PermissionCase> {};

TEST_P(AsAnotherUser, RefusedStepEndsWith5AndLosesNothing) {
  const PermissionCase& c = GetParam();
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root to run the program as nobody";
  }
  const std::optional<uid_t> nobody = faulttool::NobodyUid();
  if (!nobody) {
    GTEST_SKIP() << "no user nobody";
  }
  const SampleAddon addon(KORVCONV_BIN);
  addon.Lay(true);
  ASSERT_EQ(::chmod(addon.File("KORVELLA.CFG").c_str(), c.cfgMode), 0);
  ASSERT_EQ(::chmod(addon.path().c_str(), 0755), 0);
  if (c.directoryWritable) {
    ASSERT_EQ(::chown(addon.path().c_str(), *nobody, 0), 0);
  }

  testsupport::Command command{"/usr/bin/setpriv",
                             {"--reuid=nobody", "--regid=nogroup", "--clear-groups",
                              addon.Program()},
                             {}, faulttool::kTypedAnswers, {}};
  const testsupport::RunResult run = testsupport::Run(command);
  EXPECT_EQ(run.exitCode, c.exitCode) << faulttool::Describe(run);
  const faulttool::ScreenView view = faulttool::ViewOf(run.out);
  EXPECT_EQ(view.runError, c.exitCode) << faulttool::Describe(run);
  EXPECT_EQ(view.stage, c.stage) << faulttool::Describe(run);
  const faulttool::DirCheck dir = faulttool::CheckAddonAfterRun(addon, true);
  EXPECT_EQ(dir.problems, std::vector<std::string>{});
  EXPECT_EQ(dir.dat, faulttool::DatState::Earlier);
  EXPECT_EQ(dir.cfxLeft, c.cfxLeft);
  EXPECT_EQ(dir.daxLeft, c.daxLeft);
}

INSTANTIATE_TEST_SUITE_P(Permissions, AsAnotherUser, testing::ValuesIn(kPermissionCases),
                         [](const testing::TestParamInfo<PermissionCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
