// What the replacement of KORVELLA.DAT keeps, and how it ends when struck,
// against the real system: an ACL and a user attribute, a second hard link,
// a KORVELLA.DAT that is a single-file bind mount (a container's), the
// temporary file of a run killed outright, a umask without write bits, a
// file-size limit, and SIGTERM or a file-size limit at each step of a write
// in place. Every run is set up inside a private mount namespace, so nothing
// outside sees the mounts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>


#include <optional>
#include <string>
#include <vector>

#include "tests/fault/as_nobody.h"
#include "tests/fault/file_bytes.h"
#include "tests/fault/run_outcome.h"
#include "tests/fault/sample_addon.h"
#include "tests/support/spawn_run.h"
#include "tests/support/addon_dir.h"

namespace {

using faulttool::DatState;
using faulttool::SampleAddon;

constexpr int kNoSetUp = 200;  // the set-up in the namespace was refused
constexpr int kEndedBySigterm = 128 + 15;

// $1 the add-on directory, $2 a directory beside it, $3 the set-up, $4 what
// the program is started under. The answers are piped to each run, and its
// output piped on, as a file-size limit would also refuse a file as standard
// output; with AGAIN set by the set-up a second run follows under the usual
// umask.
constexpr const char* kRun = R"(
set -o pipefail
D="$1"; O="$2"
eval "$3" || exit 200
printf 'sysop\n\n' | $4 "$D/korvconv" | cat; rc=$?
if [ -n "$AGAIN" ] && [ $rc = 0 ]; then
  umask 022; printf 'sysop\n\n' | "$D/korvconv"; rc=$?
fi
[ -n "$BOUND" ] && umount "$D/KORVELLA.DAT"
exit $rc
)";

constexpr const char* kAclAndAttribute =
    "setfacl -m u:nobody:rw \"$D/KORVELLA.DAT\" \"$O/reference\" && "
    "setfattr -n user.korvella -v kept \"$D/KORVELLA.DAT\"";
constexpr const char* kSecondLink = "ln \"$D/KORVELLA.DAT\" \"$O/backup\"";
// The container's KORVELLA.DAT, bound over the add-on's own: rename gives
// EBUSY, so it is written in place.
constexpr const char* kBoundFile =
    "cp -p \"$D/KORVELLA.DAT\" \"$O/container.dat\" && "
    "mount --bind \"$O/container.dat\" \"$D/KORVELLA.DAT\" && BOUND=1";
constexpr const char* kKilledRunsTemp = "cp \"$D/KORVELLA.CFG\" \"$D/.korvconv-Ab3dEf6hIj9L.tmp\"";
constexpr const char* kUmaskWithoutWrite = "umask 0222; AGAIN=1";
// Root's KORVELLA.DAT, writable by all, in a run as nobody: its owner cannot
// be kept, so it is written in place from the start.
constexpr const char* kAsNobody = "setpriv --reuid=nobody --regid=nogroup --clear-groups";
constexpr const char* kAsNobodyLimit200 =
    "prlimit --fsize=200:200 -- setpriv --reuid=nobody --regid=nogroup --clear-groups";
// Nobody's own KORVELLA.DAT with both set-id bits: the new file is given
// them before its write, which takes them away again in a run that is not
// root's.
constexpr const char* kNobodysSetIdFile =
    "chown nobody:nogroup \"$D/KORVELLA.DAT\" && chmod 6660 \"$D/KORVELLA.DAT\"";
constexpr const char* kAsNobodyLimit0 =
    "prlimit --fsize=0:0 -- setpriv --reuid=nobody --regid=nogroup --clear-groups";

enum class Owner { Root, NobodysDirectory };

struct Context {
  const SampleAddon& addon;
  const testsupport::AddonDir& outside;
};
using Check = void (*)(const Context&, std::vector<std::string>&);

std::optional<std::string> Xattr(const std::string& path, const char* name) {
  char value[512];
  const ssize_t n = ::getxattr(path.c_str(), name, value, sizeof value);
  if (n < 0) return std::nullopt;
  return std::string(value, static_cast<std::size_t>(n));
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

void AclAndAttributeKept(const Context& c, std::vector<std::string>& problems) {
  const std::string dat = c.addon.File("KORVELLA.DAT");
  const std::string reference = c.outside.File("reference");
  const auto acl = Xattr(dat, "system.posix_acl_access");
  if (!acl || acl != Xattr(reference, "system.posix_acl_access")) problems.push_back("ACL lost");
  if (Xattr(dat, "user.korvella") != "kept") problems.push_back("user attribute lost");
  if (ModeOf(dat) != ModeOf(reference)) problems.push_back("mode is not the ACL's");
}

void OtherLinkUntouched(const Context& c, std::vector<std::string>& problems) {
  if (faulttool::ReadFile(c.outside.File("backup")) != faulttool::EarlierDat()) {
    problems.push_back("the other name's contents changed");
  }
}

void ContainerFileIsNew(const Context& c, std::vector<std::string>& problems) {
  if (faulttool::ReadFile(c.outside.File("container.dat")) != faulttool::NewDat()) {
    problems.push_back("the bound file is not the new KORVELLA.DAT");
  }
}

void ContainerFileIsEarlier(const Context& c, std::vector<std::string>& problems) {
  if (faulttool::ReadFile(c.outside.File("container.dat")) != faulttool::EarlierDat()) {
    problems.push_back("the bound file is not the earlier KORVELLA.DAT");
  }
}

void NewFileWritable(const Context& c, std::vector<std::string>& problems) {
  if (ModeOf(c.addon.File("KORVELLA.DAT")) != 0644) problems.push_back("new file's mode");
}

// Written in place: root's file, mode and owner as they were.
void StillRootsFile(const Context& c, std::vector<std::string>& problems) {
  struct stat st {};
  if (::stat(c.addon.File("KORVELLA.DAT").c_str(), &st) != 0 || st.st_uid != 0 ||
      (st.st_mode & 07777) != 0666) {
    problems.push_back("the earlier file's owner or mode changed");
  }
}

// Replaced, with the earlier file's owner and every bit of its mode.
void SetIdBitsKept(const Context& c, std::vector<std::string>& problems) {
  struct stat st {};
  if (::stat(c.addon.File("KORVELLA.DAT").c_str(), &st) != 0 ||
      st.st_uid != faulttool::NobodyUid().value_or(0) || (st.st_mode & 07777) != 06660) {
    problems.push_back("the new file lacks the earlier file's owner or set-id bits");
  }
}

struct ReplacementCase {
  const char* name;
  const char* setUp;
  const char* startedUnder;  // "" for the program alone
  const char* signalAt;      // KORV_SIGNAL of korvconv-fault; nullptr: the product binary
  Owner owner;
  int exitCode;
  DatState dat;  // the add-on's own KORVELLA.DAT afterwards
  bool daxLeft;
  Check check;
};

const ReplacementCase kCases[] = {
    {"acl_and_user_attribute_kept", kAclAndAttribute, "", nullptr, Owner::Root, 0, DatState::New,
     false, AclAndAttributeKept},
    {"hard_link_other_name_untouched", kSecondLink, "", nullptr, Owner::Root, 0, DatState::New,
     false, OtherLinkUntouched},
    {"bind_mounted_file_converted", kBoundFile, "", nullptr, Owner::Root, 0, DatState::Earlier,
     false, ContainerFileIsNew},
    {"killed_runs_temporary_file_removed", kKilledRunsTemp, "", nullptr, Owner::Root, 0,
     DatState::New, false, nullptr},
    {"umask_without_write_bits_then_a_normal_run", kUmaskWithoutWrite, "", nullptr, Owner::Root,
     0, DatState::New, false, NewFileWritable},
    {"file_size_limit", "true", "prlimit --fsize=0:0 --", nullptr, Owner::Root, 101,
     DatState::Earlier, true, nullptr},
    // The bound file: SIGTERM before the write in place is held until the
    // file is whole; at the failed rename, before it, the run just ends.
    {"sigterm_at_the_refused_rename", kBoundFile, "", "rename:1:SIGTERM", Owner::Root,
     kEndedBySigterm, DatState::Earlier, true, ContainerFileIsEarlier},
    {"sigterm_at_the_write_in_place", kBoundFile, "", "write:4:SIGTERM", Owner::Root,
     kEndedBySigterm, DatState::Earlier, true, ContainerFileIsNew},
    {"sigterm_at_the_cut_in_place", kBoundFile, "", "truncate:1:SIGTERM", Owner::Root,
     kEndedBySigterm, DatState::Earlier, true, ContainerFileIsNew},
    {"sigterm_at_the_flush_in_place", kBoundFile, "", "fsync:2:SIGTERM", Owner::Root,
     kEndedBySigterm, DatState::Earlier, true, ContainerFileIsNew},
    {"set_id_bits_kept_past_the_write", kNobodysSetIdFile, kAsNobody, nullptr,
     Owner::NobodysDirectory, 0, DatState::New, false, SetIdBitsKept},
    // Another user's file, written in place from the start.
    {"another_users_file_in_place", "true", kAsNobody, nullptr, Owner::NobodysDirectory, 0,
     DatState::New, false, StillRootsFile},
    {"sigterm_at_the_first_write_in_place", "true", kAsNobody, "write:1:SIGTERM",
     Owner::NobodysDirectory, kEndedBySigterm, DatState::New, true, StillRootsFile},
    {"file_size_limit_inside_the_file", "true", kAsNobodyLimit200, nullptr,
     Owner::NobodysDirectory, 101, DatState::Earlier, true, StillRootsFile},
    {"file_size_limit_zero_in_place", "true", kAsNobodyLimit0, nullptr, Owner::NobodysDirectory,
     101, DatState::Earlier, true, StillRootsFile},
};

bool RootWithNamespaces(std::string& why) {
  if (::geteuid() != 0) {
    why = "needs root for mounts and a run as another user";
    return false;
  }
  testsupport::Command probe{PRIVATE_MOUNTS_BIN, {"true"}, {}, {}, {}};
  const testsupport::RunResult result = testsupport::Run(probe);
  why = result.err;
  return result.exitCode == 0;
}

class Replacement : public testing::TestWithParam<ReplacementCase> {};

TEST_P(Replacement, KeepsWhatTheFileHasAndEndsWhole) {
  const ReplacementCase& c = GetParam();
  std::string why;
  if (!RootWithNamespaces(why)) GTEST_SKIP() << why;
  const SampleAddon addon(c.signalAt != nullptr ? KORVCONV_FAULT_BIN : KORVCONV_BIN);
  const bool earlierDat = c.dat != DatState::Absent && c.check != NewFileWritable;
  addon.Lay(earlierDat);
  const testsupport::AddonDir outside;
  faulttool::WriteFile(outside.File("reference"), "reference\n", faulttool::kEarlierDatMode);
  std::vector<std::string> problems;
  // The add-on directory nobody may write in, with root's KORVELLA.DAT
  // writable by all.
  if (c.owner == Owner::NobodysDirectory && !faulttool::HandToNobody(addon, 0666)) {
    problems.push_back("cannot hand the directory to nobody");
  }

  testsupport::Command command{PRIVATE_MOUNTS_BIN,
                             {"bash", "-c", kRun, "bash", addon.path(), outside.path(), c.setUp,
                              c.startedUnder},
                             {}, {}, {}};
  if (c.signalAt != nullptr) command.env.push_back(std::string("KORV_SIGNAL=") + c.signalAt);
  const testsupport::RunResult run = testsupport::Run(command);
  if (run.exitCode == kNoSetUp) GTEST_SKIP() << "the set-up was refused: " << run.err;

  EXPECT_EQ(run.exitCode, c.exitCode) << faulttool::Describe(run);
  const faulttool::DirCheck dir = faulttool::CheckAddonAfterRun(addon, earlierDat);
  problems.insert(problems.end(), dir.problems.begin(), dir.problems.end());
  if (dir.dat != c.dat) problems.push_back(std::string("KORVELLA.DAT is ") + DatStateName(dir.dat));
  if (dir.cfxLeft) problems.push_back("KORVELLA.CFX left");
  if (dir.daxLeft != c.daxLeft) problems.push_back(dir.daxLeft ? "KORVELLA.DAX left" : "no DAX");
  if (c.check != nullptr) c.check(Context{addon, outside}, problems);
  EXPECT_EQ(problems, std::vector<std::string>{}) << faulttool::Describe(run);
}

INSTANTIATE_TEST_SUITE_P(Cases, Replacement, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ReplacementCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
