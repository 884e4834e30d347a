// A replacing text file on POSIX: the earlier file's mode, owner, ACL and
// extended attributes kept, links, the umask, and the write in place where
// the new file cannot be given what the earlier one has.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "rtl/dosentry.h"
#include "rtl/dosfile.h"
#include "rtl/posix/sys.h"
#include "tests/rtl/replacefile_fixture.h"

namespace {

using rtl::sys::Op;
using rtltest::Joined;
using rtltest::kLongLines;

class ReplacingTextFile : public rtltest::ReplacingTextFile {
 protected:
  ino_t InodeOf(const std::string& name) const {
    struct stat st {};
    lstat(Path(name).c_str(), &st);
    return st.st_ino;
  }
};

TEST_F(ReplacingTextFile, ReplacesTheEarlierFileKeepingItsModeAndName) {
  Plant("korvella.dat", "earlier\r\n");
  chmod(Path("korvella.dat").c_str(), 0640);
  ASSERT_EQ(WriteLines("KORVELLA.DAT", kLongLines), 0);
  EXPECT_EQ(Contents("korvella.dat"), Joined(kLongLines));
  EXPECT_EQ(Entries(), std::vector<std::string>{"korvella.dat"});
  struct stat st {};
  ASSERT_EQ(stat(Path("korvella.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(ReplacingTextFile, NewFileTakesTheUmaskedDefaultMode) {
  const mode_t old = umask(027);
  EXPECT_EQ(WriteLines("KORVELLA.DAT", {"a"}), 0);
  umask(old);
  struct stat st {};
  ASSERT_EQ(stat(Path("KORVELLA.DAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(ReplacingTextFile, SymbolicLinkIsReplacedNotWrittenThrough) {
  Plant("target", "keep me\r\n");
  ASSERT_EQ(symlink(Path("target").c_str(), Path("KORVELLA.DAT").c_str()), 0);
  ASSERT_EQ(WriteLines("KORVELLA.DAT", {"new"}), 0);
  EXPECT_EQ(Contents("target"), "keep me\r\n");
  struct stat st {};
  ASSERT_EQ(lstat(Path("KORVELLA.DAT").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(Contents("KORVELLA.DAT"), "new\r\n");
}

// Writing through a second link would change whatever file it names, and
// an interrupted run would empty both names.
TEST_F(ReplacingTextFile, HardLinkedFileIsReplacedAndTheOtherNameKeepsItsContents) {
  Plant("KORVELLA.DAT", "earlier\r\n");
  ASSERT_EQ(link(Path("KORVELLA.DAT").c_str(), Path("other-name").c_str()), 0);
  const ino_t before = InodeOf("KORVELLA.DAT");
  ASSERT_EQ(WriteLines("KORVELLA.DAT", {"new"}), 0);
  EXPECT_EQ(Contents("other-name"), "earlier\r\n");
  EXPECT_EQ(Contents("KORVELLA.DAT"), "new\r\n");
  EXPECT_NE(InodeOf("KORVELLA.DAT"), before);
  EXPECT_EQ(Entries().size(), 2u);
}

// ACL entries in the kernel's xattr form: a version word, then tag, perm, id.
std::string AclBytes(std::initializer_list<std::array<unsigned, 3>> entries) {
  std::string bytes;
  const auto put = [&bytes](unsigned value, int size) {
    for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  put(2, 4);
  for (const auto& e : entries) {
    put(e[0], 2);
    put(e[1], 2);
    put(e[2], 4);
  }
  return bytes;
}
constexpr unsigned kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kMask = 0x10, kOther = 0x20;
constexpr unsigned kNoId = 0xFFFFFFFFu, kNobody = 65534;
constexpr const char* kAccessAcl = "system.posix_acl_access";
constexpr const char* kDefaultAcl = "system.posix_acl_default";

// The group owner has read only; the mask (shown in the group bits) lets
// the named user write.
const std::string kNobodyMayWrite = AclBytes({{kUserObj, 6, kNoId},
                                              {kUser, 6, kNobody},
                                              {kGroupObj, 4, kNoId},
                                              {kMask, 6, kNoId},
                                              {kOther, 0, kNoId}});

class KeepingAttributes : public ReplacingTextFile {
 protected:
  void SetUp() override {
    ReplacingTextFile::SetUp();
    Plant("KORVELLA.DAT", "earlier\r\n");
    chmod(Path("KORVELLA.DAT").c_str(), 0640);
  }
  bool SetXattr(const std::string& name, const char* key, const std::string& value) {
    return setxattr(Path(name).c_str(), key, value.data(), value.size(), 0) == 0;
  }
  std::optional<std::string> Xattr(const std::string& name, const char* key) const {
    char buf[512];
    const ssize_t n = getxattr(Path(name).c_str(), key, buf, sizeof buf);
    if (n < 0) return std::nullopt;
    return std::string(buf, static_cast<std::size_t>(n));
  }
  mode_t ModeOf(const std::string& name) const {
    struct stat st {};
    stat(Path(name).c_str(), &st);
    return st.st_mode & 07777;
  }
};

TEST_F(KeepingAttributes, AclAndUserAttributeAreGivenToTheNewFile) {
  if (!SetXattr("KORVELLA.DAT", kAccessAcl, kNobodyMayWrite) ||
      !SetXattr("KORVELLA.DAT", "user.korvella", "kept")) {
    GTEST_SKIP() << "no ACLs or user attributes here: " << std::strerror(errno);
  }
  const auto acl = Xattr("KORVELLA.DAT", kAccessAcl);
  const mode_t mode = ModeOf("KORVELLA.DAT");
  const ino_t before = InodeOf("KORVELLA.DAT");
  ASSERT_EQ(WriteLines("KORVELLA.DAT", {"new"}), 0);
  EXPECT_NE(InodeOf("KORVELLA.DAT"), before);
  EXPECT_EQ(Contents("KORVELLA.DAT"), "new\r\n");
  EXPECT_EQ(Xattr("KORVELLA.DAT", kAccessAcl), acl);
  EXPECT_EQ(Xattr("KORVELLA.DAT", "user.korvella"), "kept");
  EXPECT_EQ(ModeOf("KORVELLA.DAT"), mode);
}

// A default ACL of the directory gives a new file entries the earlier file
// never had: they are taken off again.
TEST_F(KeepingAttributes, AclInheritedFromTheDirectoryIsNotKept) {
  const std::string everyoneWrites = AclBytes({{kUserObj, 7, kNoId},
                                              {kUser, 7, kNobody},
                                              {kGroupObj, 7, kNoId},
                                              {kMask, 7, kNoId},
                                              {kOther, 7, kNoId}});
  if (setxattr(dir_.c_str(), kDefaultAcl, everyoneWrites.data(), everyoneWrites.size(), 0) != 0) {
    GTEST_SKIP() << "no default ACLs here: " << std::strerror(errno);
  }
  ASSERT_EQ(WriteLines("KORVELLA.DAT", {"new"}), 0);
  EXPECT_EQ(Contents("KORVELLA.DAT"), "new\r\n");
  EXPECT_EQ(Xattr("KORVELLA.DAT", kAccessAcl), std::nullopt);
  EXPECT_EQ(ModeOf("KORVELLA.DAT"), 0640u);
}

// Where the new file cannot be given all the earlier file has, or cannot
// take its name, the earlier file is written over instead: same file, new
// bytes, everything else as it was.
struct InPlaceCase {
  const char* name;
  Op op;
  long k;
  int err;
};

// The earlier file has one user attribute: its list is had in two calls
// (size, then names), the new file's, empty, in one, then its value is
// read and set.
const InPlaceCase kInPlaceCases[] = {
    {"owner_or_mode_kept_by_none", Op::Attr, 1, ENOSYS},
    {"owner_or_mode_refused", Op::Attr, 1, EPERM},
    {"attribute_list_refused_after_its_size", Op::Xattr, 2, ENOTSUP},
    {"attributes_unsupported_on_the_new_file", Op::Xattr, 3, ENOTSUP},
    {"attribute_value_unreadable", Op::Xattr, 4, EIO},
    {"attribute_refused", Op::Xattr, 6, EPERM},
    {"name_is_a_mount_point", Op::Rename, 1, EBUSY},
    {"name_on_another_file_system", Op::Rename, 1, EXDEV},
};

class WrittenInPlace : public KeepingAttributes,
                       public testing::WithParamInterface<InPlaceCase> {};

TEST_P(WrittenInPlace, KeepsTheFileAndEverythingItHas) {
  const InPlaceCase& c = GetParam();
  const bool withAttribute = SetXattr("KORVELLA.DAT", "user.korvella", "kept");
  if (!withAttribute && c.op == Op::Xattr) {
    GTEST_SKIP() << "no user attributes here: " << std::strerror(errno);
  }
  const ino_t before = InodeOf("KORVELLA.DAT");
  rtl::sys::InjectFault(c.op, c.k, c.err);
  ASSERT_EQ(WriteLines("KORVELLA.DAT", kLongLines), 0);
  EXPECT_TRUE(rtl::sys::FaultFired());
  EXPECT_EQ(InodeOf("KORVELLA.DAT"), before);
  EXPECT_EQ(Contents("KORVELLA.DAT"), Joined(kLongLines));
  EXPECT_EQ(ModeOf("KORVELLA.DAT"), 0640u);
  if (withAttribute) {
    EXPECT_EQ(Xattr("KORVELLA.DAT", "user.korvella"), "kept");
  }
  EXPECT_EQ(Entries(), std::vector<std::string>{"KORVELLA.DAT"});
}

rtl::dos::DosCode RefuseTheCommit(const rtl::String&) { return rtl::dos::kAccessDenied; }

// Written in place, the check comes before the first byte goes over the
// earlier file: a refusal leaves it as it was. (A rename that would have
// found the name untakeable is never tried: the check comes before it.)
TEST_P(WrittenInPlace, ARefusedCommitLeavesItAsItWas) {
  const InPlaceCase& c = GetParam();
  if (c.op == Op::Xattr && !SetXattr("KORVELLA.DAT", "user.korvella", "kept")) {
    GTEST_SKIP() << "no user attributes here: " << std::strerror(errno);
  }
  const ino_t before = InodeOf("KORVELLA.DAT");
  rtl::sys::InjectFault(c.op, c.k, c.err);
  EXPECT_EQ(WriteLines("KORVELLA.DAT", kLongLines, RefuseTheCommit), 5);
  EXPECT_EQ(rtl::sys::FaultFired(), c.op != Op::Rename);
  EXPECT_EQ(InodeOf("KORVELLA.DAT"), before);
  EXPECT_EQ(Contents("KORVELLA.DAT"), "earlier\r\n");
  EXPECT_EQ(Entries(), std::vector<std::string>{"KORVELLA.DAT"});
}

INSTANTIATE_TEST_SUITE_P(Refusals, WrittenInPlace, testing::ValuesIn(kInPlaceCases),
                         [](const testing::TestParamInfo<InPlaceCase>& param) {
                           return std::string(param.param.name);
                         });

// The refusals of a file system that keeps no owners, modes or directory
// flushes are no error; a real fault at those steps still is.
struct StepFaultCase {
  const char* name;
  Op op;
  long k;
  int err;
  int code;
  bool replaced;  // else the earlier file stands
};

const StepFaultCase kStepFaults[] = {
    {"mode_write_fault", Op::Attr, 1, EIO, 160, false},
    {"mode_on_a_read_only_mount", Op::Attr, 1, EROFS, 150, false},
    // The directory's flush comes after the rename.
    {"directory_flush_unsupported", Op::DirFsync, 1, EINVAL, 0, true},
    {"directory_flush_not_offered", Op::DirFsync, 1, ENOTSUP, 0, true},
    {"directory_flush_fault", Op::DirFsync, 1, EIO, 160, true},
};

class ReplacementStepFault : public KeepingAttributes,
                             public testing::WithParamInterface<StepFaultCase> {};

TEST_P(ReplacementStepFault, EndsAsTheStepSays) {
  const StepFaultCase& c = GetParam();
  rtl::sys::InjectFault(c.op, c.k, c.err);
  EXPECT_EQ(WriteLines("KORVELLA.DAT", {"new"}), c.code);
  EXPECT_TRUE(rtl::sys::FaultFired());
  EXPECT_EQ(Contents("KORVELLA.DAT"), c.replaced ? "new\r\n" : "earlier\r\n");
  EXPECT_EQ(Entries(), std::vector<std::string>{"KORVELLA.DAT"});
}

INSTANTIATE_TEST_SUITE_P(Steps, ReplacementStepFault, testing::ValuesIn(kStepFaults),
                         [](const testing::TestParamInfo<StepFaultCase>& param) {
                           return std::string(param.param.name);
                         });

// A run killed outright leaves its temporary file; the next replacement in
// the directory removes it, and nothing else.
TEST_F(ReplacingTextFile, TemporaryFilesOfKilledRunsAreRemoved) {
  Plant(".korvconv-Ab3dEf6hIj9L.tmp", "a copy of the configuration\r\n");
  Plant(".korvconv-short.tmp", "not ours\r\n");
  Plant("korvconv-Ab3dEf6hIj9L.tmp", "not ours either\r\n");
  ASSERT_EQ(symlink(Path("korvconv-Ab3dEf6hIj9L.tmp").c_str(),
                    Path(".korvconv-LinkLinkLink.tmp").c_str()), 0);
  ASSERT_EQ(mkdir(Path(".korvconv-DirectoryDir.tmp").c_str(), 0755), 0);
  for (const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "replacing an earlier file" : "a new file");
    if (earlier) Plant(".korvconv-Ab3dEf6hIj9L.tmp", "again\r\n");
    ASSERT_EQ(WriteLines("KORVELLA.DAT", {"new"}), 0);
    std::vector<std::string> names = Entries();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".korvconv-DirectoryDir.tmp",
                                               ".korvconv-LinkLinkLink.tmp", ".korvconv-short.tmp",
                                               "KORVELLA.DAT", "korvconv-Ab3dEf6hIj9L.tmp"}));
  }
}

// The sweep lists the directory itself, whatever was looked at before it:
// a killed run's file that appears right after the lock's check for other
// spellings is swept, and one gone in between is passed over.
TEST_F(ReplacingTextFile, TheSweepListsTheDirectoryItself) {
  struct Row {
    const char* name;
    bool plantedAfterTheCheck;  // else planted before it and removed after it
  };
  const Row rows[] = {{"planted_after_the_check", true}, {"gone_after_the_check", false}};
  const std::string stale = ".korvconv-Ab3dEf6hIj9L.tmp";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Plant("KORVELLA.DAT", "earlier\r\n");
    if (!row.plantedAfterTheCheck) Plant(stale, "a killed run's new file\r\n");
    EXPECT_FALSE(rtl::dos::OtherCaseVariantExists(Name("KORVELLA.DAX")));
    if (row.plantedAfterTheCheck) {
      Plant(stale, "a killed run's new file\r\n");
    } else {
      ASSERT_EQ(unlink(Path(stale).c_str()), 0);
    }
    ASSERT_EQ(WriteLines("KORVELLA.DAT", {"new"}), 0);
    EXPECT_EQ(Contents("KORVELLA.DAT"), "new\r\n");
    EXPECT_EQ(Entries(), std::vector<std::string>{"KORVELLA.DAT"});
  }
}

// A temporary file only goes when its run is gone: one a live run holds
// (its lock taken here, through an open of its own) stays, and so does one
// whose lock cannot be tried; the replacement itself is not hindered.
struct SweepCase {
  const char* name;
  bool heldByALiveRun;
  int lockFault;  // errno of the sweep's lock attempt; 0 for none
  bool removed;
};

const SweepCase kSweeps[] = {
    {"killed_runs_file_goes", false, 0, true},
    {"live_runs_file_stays", true, 0, false},
    {"no_locks_on_this_file_system", false, ENOLCK, false},
    {"locks_not_offered", false, EINVAL, false},
};

class Sweep : public ReplacingTextFile, public testing::WithParamInterface<SweepCase> {};

TEST_P(Sweep, RemovesOnlyWhatNoLiveRunHolds) {
  const SweepCase& c = GetParam();
  const std::string stale = ".korvconv-Ab3dEf6hIj9L.tmp";
  Plant(stale, "a run's new file\r\n");
  const int live = open(Path(stale).c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(live, 0);
  if (c.heldByALiveRun) {
    ASSERT_EQ(flock(live, LOCK_EX | LOCK_NB), 0);
  }
  // The sweep's lock attempt is the first lock of the run; the replacement's
  // own mark is the second.
  if (c.lockFault != 0) rtl::sys::InjectFault(Op::Lock, 1, c.lockFault);
  ASSERT_EQ(WriteLines("KORVELLA.DAT", {"new"}), 0);
  EXPECT_EQ(rtl::sys::FaultFired(), c.lockFault != 0);
  EXPECT_EQ(Contents("KORVELLA.DAT"), "new\r\n");
  EXPECT_EQ(Present(stale), !c.removed);
  if (!c.removed) {
    EXPECT_EQ(Contents(stale), "a run's new file\r\n");
  }
  EXPECT_EQ(Entries().size(), c.removed ? 1u : 2u);
  close(live);
}

INSTANTIATE_TEST_SUITE_P(Files, Sweep, testing::ValuesIn(kSweeps),
                         [](const testing::TestParamInfo<SweepCase>& param) {
                           return std::string(param.param.name);
                         });

// The run's own mark: a sweep of another run that got to the new file
// before the mark did takes it away, and the run goes on under another
// name; a file system without locks leaves the file unmarked, which is no
// error.
struct MarkCase {
  const char* name;
  int lockFault;
  long opensOfTemporaryFiles;  // the creations the run makes
};

const MarkCase kMarks[] = {
    {"marked", 0, 1},
    {"a_sweep_holds_it_first", EWOULDBLOCK, 2},
    {"no_locks_on_this_file_system", ENOLCK, 1},
};

class LiveMark : public ReplacingTextFile, public testing::WithParamInterface<MarkCase> {};

TEST_P(LiveMark, TheRunEndsWithOneFileAndNothingBeside) {
  const MarkCase& c = GetParam();
  Plant("KORVELLA.DAT", "earlier\r\n");
  if (c.lockFault != 0) rtl::sys::InjectFault(Op::Lock, 1, c.lockFault);
  const long opensBefore = rtl::sys::CallCount(Op::Open);
  ASSERT_EQ(WriteLines("KORVELLA.DAT", {"new"}), 0);
  EXPECT_EQ(rtl::sys::FaultFired(), c.lockFault != 0);
  // Besides the temporary files, the open of the directory to flush it.
  EXPECT_EQ(rtl::sys::CallCount(Op::Open) - opensBefore, c.opensOfTemporaryFiles + 1);
  EXPECT_EQ(Contents("KORVELLA.DAT"), "new\r\n");
  EXPECT_EQ(Entries(), std::vector<std::string>{"KORVELLA.DAT"});
}

INSTANTIATE_TEST_SUITE_P(Marks, LiveMark, testing::ValuesIn(kMarks),
                         [](const testing::TestParamInfo<MarkCase>& param) {
                           return std::string(param.param.name);
                         });

// However little the umask leaves, a new file is never read-only.
struct UmaskCase {
  const char* name;
  mode_t umask;
  mode_t mode;
};

const UmaskCase kUmasks[] = {
    {"usual", 022, 0644},
    {"no_write_bits", 0222, 0644},
    {"nothing", 0777, 0200},
};

class NewFileUnderUmask : public ReplacingTextFile,
                          public testing::WithParamInterface<UmaskCase> {};

// The replaced file, a lock file and a plainly created file.
TEST_P(NewFileUnderUmask, HasTheOwnersWriteBit) {
  const UmaskCase& c = GetParam();
  const mode_t old = umask(c.umask);
  const int code = WriteLines("KORVELLA.DAT", {"a"});
  rtl::dos::Handle lock = rtl::dos::kNoHandle;
  const int lockCode = rtl::dos::CreateNew(Name("KORVELLA.DAX"), lock).value;
  rtl::dos::Handle plain = rtl::dos::kNoHandle;
  const int plainCode = rtl::dos::Create(Name("PLAIN.TXT"), plain).value;
  umask(old);
  ASSERT_EQ(code, 0);
  ASSERT_EQ(lockCode, 0);
  ASSERT_EQ(plainCode, 0);
  rtl::dos::Close(lock);
  rtl::dos::Close(plain);
  for (const char* name : {"KORVELLA.DAT", "KORVELLA.DAX", "PLAIN.TXT"}) {
    struct stat st {};
    ASSERT_EQ(stat(Path(name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode) << name;
  }
  EXPECT_EQ(rtl::dos::Delete(Name("KORVELLA.DAX")).value, 0);
}

// A lock file that cannot be given its write bit would stay read-only for
// ever: it is removed again and the creation fails.
TEST_F(ReplacingTextFile, LockFileWithoutItsWriteBitIsNotLeft) {
  const mode_t old = umask(0222);
  rtl::sys::InjectFault(Op::Attr, 1, EIO);
  rtl::dos::Handle lock = rtl::dos::kNoHandle;
  const int code = rtl::dos::CreateNew(Name("KORVELLA.DAX"), lock).value;
  umask(old);
  EXPECT_EQ(code, 160);
  EXPECT_TRUE(rtl::sys::FaultFired());
  EXPECT_TRUE(Entries().empty());
}

INSTANTIATE_TEST_SUITE_P(Umasks, NewFileUnderUmask, testing::ValuesIn(kUmasks),
                         [](const testing::TestParamInfo<UmaskCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
