// A replacing text file: the earlier file stands until the new one is
// complete on disk, whatever fails on the way.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "rtl/exitseq.h"
#include "rtl/textfile.h"
#include "tests/rtl/rtl_fixture.h"

namespace {

using rtl::sys::Op;

class ReplacingTextFile : public rtltest::ScratchDir {
 protected:
  // Writes `lines` through a replacing file named `name`; the pending error
  // code after the close (0 on success).
  int WriteLines(const std::string& name, const std::vector<std::string>& lines) {
    rtl::TextFile f;
    rtl::Assign(f, Name(name));
    rtl::RewriteReplacing(f);
    for (const std::string& line : lines) {
      rtl::Write(f, line);
      rtl::WriteLn(f);
    }
    rtl::Close(f);
    const int code = rtl::IOResult();
    rtl::RunExitCleanups();  // what the exit sequence would do after a failure
    return code;
  }

  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    DIR* d = opendir(dir_.c_str());
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
    return names;
  }
};

const std::vector<std::string> kLongLines(6, std::string(60, 'x'));  // several 128-byte blocks

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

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

TEST_F(ReplacingTextFile, AnyFailureLeavesTheEarlierFileAndNoTemporaryFile) {
  struct Case {
    Op op;
    long k;
    int err;
    int code;
  };
  const Case cases[] = {
      {Op::Open, 1, EACCES, 5},      {Op::Open, 1, EMFILE, 4},   {Op::Write, 1, ENOSPC, 101},
      {Op::Write, 2, EIO, 160},      {Op::Write, 3, ENOSPC, 101}, {Op::Fsync, 1, EIO, 160},
      {Op::Fsync, 1, ENOSPC, 101},   {Op::Rename, 1, EROFS, 150}, {Op::Close, 1, EIO, 160},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(rtl::sys::OpName(c.op)) + " #" + std::to_string(c.k));
    Plant("KORVELLA.DAT", "earlier\r\n");
    rtl::sys::InjectFault(c.op, c.k, c.err);
    EXPECT_EQ(WriteLines("KORVELLA.DAT", kLongLines), c.code);
    EXPECT_TRUE(rtl::sys::FaultFired());
    rtl::sys::ClearFaults();
    EXPECT_EQ(Contents("KORVELLA.DAT"), "earlier\r\n");
    EXPECT_EQ(Entries(), std::vector<std::string>{"KORVELLA.DAT"});
  }
}

TEST_F(ReplacingTextFile, FailureWithNoEarlierFileLeavesNothing) {
  rtl::sys::InjectFault(Op::Write, 2, ENOSPC);
  EXPECT_EQ(WriteLines("KORVELLA.DAT", kLongLines), 101);
  EXPECT_TRUE(rtl::sys::FaultFired());
  EXPECT_TRUE(Entries().empty());
}

TEST_F(ReplacingTextFile, ReadOnlyOrDirectoryEarlierEntryGivesFiveBeforeAnythingIsWritten) {
  Plant("KORVELLA.DAT", "earlier\r\n");
  MakeReadOnly("KORVELLA.DAT");
  EXPECT_EQ(WriteLines("KORVELLA.DAT", {"new"}), 5);
  EXPECT_EQ(Contents("KORVELLA.DAT"), "earlier\r\n");
  EXPECT_EQ(Entries().size(), 1u);

  ASSERT_EQ(mkdir(Path("OTHER.DAT").c_str(), 0755), 0);
  EXPECT_EQ(WriteLines("OTHER.DAT", {"new"}), 5);
  EXPECT_EQ(Entries().size(), 2u);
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

TEST_F(ReplacingTextFile, NameWithoutDirectoryIsReplacedInTheCurrentDirectory) {
  Plant("KORVELLA.DAT", "earlier\r\n");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
  rtl::TextFile f;
  rtl::Assign(f, "KORVELLA.DAT");
  rtl::RewriteReplacing(f);
  rtl::Write(f, "new");
  rtl::WriteLn(f);
  rtl::Close(f);
  const int code = rtl::IOResult();
  std::filesystem::current_path(before);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Contents("KORVELLA.DAT"), "new\r\n");
  EXPECT_EQ(Entries(), std::vector<std::string>{"KORVELLA.DAT"});
}

TEST_F(ReplacingTextFile, HardLinkedFileIsWrittenInPlaceSoEveryLinkSeesIt) {
  Plant("KORVELLA.DAT", "earlier\r\n");
  ASSERT_EQ(link(Path("KORVELLA.DAT").c_str(), Path("other-name").c_str()), 0);
  ASSERT_EQ(WriteLines("KORVELLA.DAT", {"new"}), 0);
  EXPECT_EQ(Contents("other-name"), "new\r\n");
  EXPECT_EQ(Contents("KORVELLA.DAT"), "new\r\n");
  EXPECT_EQ(Entries().size(), 2u);
}

}  // namespace
