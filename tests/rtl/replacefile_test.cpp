// A replacing text file on either system: the earlier file stands until
// the new one is complete on disk, whatever fails on the way, and nothing
// is left beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "rtl/dosfile.h"
#include "rtl/exitseq.h"
#include "rtl/replacefile.h"
#include "rtl/textfile.h"
#include "tests/rtl/replacefile_fixture.h"
#include "tests/support/system_errors.h"

namespace {

using rtl::sys::Op;
using rtltest::Joined;
using rtltest::kLongLines;
using rtltest::ReplacingTextFile;
namespace errors = testsupport::errors;

TEST_F(ReplacingTextFile, ANewFileTakesTheNameWithNothingBeside) {
  ASSERT_EQ(WriteLines("KORVELLA.DAT", {"new"}), 0);
  EXPECT_EQ(Contents("KORVELLA.DAT"), "new\r\n");
  EXPECT_EQ(Entries(), std::vector<std::string>{"KORVELLA.DAT"});
}

// kLongLines makes six lines of 62 bytes with their line ends, 372 in all. In 128-byte blocks that
// is 128, 128 and 116, so the faults on writes 1, 2 and 3 strike the first block, a middle one and
// the short last one.
TEST_F(ReplacingTextFile, AnyFailureLeavesTheEarlierFileAndNoTemporaryFile) {
  struct Case {
    Op op;
    long k;
    int err;
    int code;
  };
  // The expected code follows the system error and not the step alone: a flush that meets a device
  // fault gives 160, while the same flush on a full disk gives 101, as a write does.
  const Case cases[] = {
      {Op::Open, 1, errors::kAccessDenied, 5},     {Op::Open, 1, errors::kTooManyOpenFiles, 4},
      {Op::Write, 1, errors::kDiskFull, 101},      {Op::Write, 2, errors::kDeviceFault, 160},
      {Op::Write, 3, errors::kDiskFull, 101},      {Op::Fsync, 1, errors::kDeviceFault, 160},
      {Op::Fsync, 1, errors::kDiskFull, 101},      {Op::Rename, 1, errors::kWriteProtected, 150},
      {Op::Close, 1, errors::kDeviceFault, 160},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(rtl::sys::OpName(c.op)) + " #" + std::to_string(c.k));
    // Planted afresh for each case, so a case that damaged the file cannot spoil the next one's
    // starting point.
    Plant("KORVELLA.DAT", "earlier\r\n");
    rtl::sys::InjectFault(c.op, c.k, c.err);
    EXPECT_EQ(WriteLines("KORVELLA.DAT", kLongLines), c.code);
    // Shows that the code came from the injected fault and not from some other refusal with the
    // same number.
    EXPECT_TRUE(rtl::sys::FaultFired());
    rtl::sys::ClearFaults();
    EXPECT_EQ(Contents("KORVELLA.DAT"), "earlier\r\n");
    EXPECT_EQ(Entries(), std::vector<std::string>{"KORVELLA.DAT"});
  }
}

// The check before the commit, as the lock of the file asks it: asked once
// the new file is on the disk and before the name is taken, with the name
// the replacement was begun for; a refusal leaves the earlier file (or
// none) and nothing beside it, and is the close's error.
std::string checkedName;
// A check is a plain function that returns just a code, so what it saw goes back to the test
// through globals. The count is taken inside the check because one read after the close could not
// tell a flush before the check from one after it.
long flushesBeforeTheCheck = 0;
rtl::dos::DosCode Refuse(const rtl::String& name) {
  checkedName = std::string(name.view());
  flushesBeforeTheCheck = rtl::sys::CallCount(Op::Fsync);
  return rtl::dos::kAccessDenied;
}
rtl::dos::DosCode Allow(const rtl::String& name) {
  checkedName = std::string(name.view());
  return rtl::dos::kOk;
}

// The name is asked for in lower case while the earlier file is planted in upper case. The check
// gets the spelling asked for; an existing entry keeps its own spelling, and without one the new
// file is called korvella.dat.
TEST_F(ReplacingTextFile, TheCheckBeforeTheCommitDecidesWhetherTheNameIsTaken) {
  for (const bool earlier : {true, false}) {
    SCOPED_TRACE(earlier ? "an earlier file" : "no earlier file");
    if (earlier) Plant("KORVELLA.DAT", "earlier\r\n");
    // Otherwise the name left by Allow in the first pass would satisfy the comparison in the
    // second, even if Refuse were not called.
    checkedName.clear();
    rtl::sys::ClearFaults();
    EXPECT_EQ(WriteLines("korvella.dat", kLongLines, Refuse), 5);
    EXPECT_EQ(checkedName, Path("korvella.dat"));
    EXPECT_GE(flushesBeforeTheCheck, 1) << "asked only once the new file is on the disk";
    EXPECT_EQ(Entries(), earlier ? std::vector<std::string>{"KORVELLA.DAT"}
                                 : std::vector<std::string>{});
    if (earlier) {
      EXPECT_EQ(Contents("KORVELLA.DAT"), "earlier\r\n");
    }
    // The same name is replaced straight after the refusal, so a refused commit must not block a
    // later one.
    EXPECT_EQ(WriteLines("korvella.dat", {"new"}, Allow), 0);
    EXPECT_EQ(checkedName, Path("korvella.dat"));
    EXPECT_EQ(Contents(earlier ? "KORVELLA.DAT" : "korvella.dat"), "new\r\n");
    // The second pass needs a directory without an earlier file, and this pass has just left one
    // there.
    std::filesystem::remove(Path(earlier ? "KORVELLA.DAT" : "korvella.dat"));
  }
}

TEST_F(ReplacingTextFile, FailureWithNoEarlierFileLeavesNothing) {
  // With the second write failing, the first 128 bytes are already out, so there is a partly
  // written file to clear away.
  rtl::sys::InjectFault(Op::Write, 2, errors::kDiskFull);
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

  ASSERT_TRUE(std::filesystem::create_directory(Path("OTHER.DAT")));
  EXPECT_EQ(WriteLines("OTHER.DAT", {"new"}), 5);
  // The two entries are the read-only file from the first half and the directory; a temporary file
  // would make three.
  EXPECT_EQ(Entries().size(), 2u);
}

TEST_F(ReplacingTextFile, NameWithoutDirectoryIsReplacedInTheCurrentDirectory) {
  Plant("KORVELLA.DAT", "earlier\r\n");
  const std::filesystem::path before = std::filesystem::current_path();
  // The current directory belongs to the whole process, so it is put back before the expectations
  // below. They use full paths and do not depend on it. WriteLines is no help here, since it
  // assigns the full name.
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

TEST_F(ReplacingTextFile, AnAbandonedReplacementLeavesTheEarlierFile) {
  Plant("KORVELLA.DAT", "old");
  rtl::dos::Replacement r;
  ASSERT_EQ(rtl::dos::BeginReplace(Name("KORVELLA.DAT"), r).value, 0);
  ASSERT_EQ(rtl::dos::WriteReplacement(r, "half", 4).value, 0);
  rtl::dos::AbandonReplace(r);
  EXPECT_EQ(Contents("KORVELLA.DAT"), "old");
  EXPECT_EQ(Entries(), std::vector<std::string>{"KORVELLA.DAT"});
}

TEST_F(ReplacingTextFile, TheExitSequenceRemovesAPendingTemporaryFile) {
  rtl::dos::Replacement r;
  ASSERT_EQ(rtl::dos::BeginReplace(Name("KORVELLA.DAT"), r).value, 0);
  // Nothing was planted, so an entry at this point can only be the temporary file, which exists
  // from BeginReplace on, before a byte is written.
  ASSERT_FALSE(Entries().empty());
  // A run that ends while the new file is open: the clean-up comes first,
  // the end of the process closes the handle.
  rtl::RunExitCleanups();
  // The clean-up takes away the file but leaves the handle open, so closing it here must still
  // succeed.
  ASSERT_EQ(rtl::dos::Close(r.handle).value, 0);
  EXPECT_TRUE(Entries().empty());
}

TEST_F(ReplacingTextFile, ATextFileReplacesOnlyAtItsClose) {
  Plant("KORVELLA.DAT", "old");
  rtl::TextFile f;
  rtl::Assign(f, Name("KORVELLA.DAT"));
  rtl::RewriteReplacing(f);
  rtl::Write(f, "line");
  rtl::WriteLn(f);
  // Close is what commits: until then a reader of the name gets the old bytes, although a whole
  // line has been written.
  EXPECT_EQ(Contents("KORVELLA.DAT"), "old");
  rtl::Close(f);
  EXPECT_EQ(rtl::IOResult(), 0);
  EXPECT_EQ(Contents("KORVELLA.DAT"), "line\r\n");
}

// A replacement that has ended (taken the name, or been abandoned) is Idle:
// a later write or commit is refused with 103 and touches no file.
struct EndedReplacementCase {
  const char* name;
  bool committed;  // else abandoned
  bool commitAgain;  // else a write
  const char* standing;  // the file's contents afterwards
};

// The two flags give four combinations. The standing contents depend on how the replacement ended,
// not on the call tried afterwards.
const EndedReplacementCase kEndedReplacements[] = {
    {"commit_after_abandon", false, true, "earlier\r\n"},
    {"write_after_abandon", false, false, "earlier\r\n"},
    {"commit_after_commit", true, true, "new\r\n"},
    {"write_after_commit", true, false, "new\r\n"},
};

class EndedReplacement : public rtltest::ScratchDir,
                         public testing::WithParamInterface<EndedReplacementCase> {};

TEST_P(EndedReplacement, RefusesWithFileNotOpenAndLeavesTheFile) {
  const EndedReplacementCase& c = GetParam();
  Plant("KORVELLA.DAT", "earlier\r\n");
  rtl::dos::Replacement r;
  ASSERT_EQ(rtl::dos::BeginReplace(Name("KORVELLA.DAT"), r).value, 0);
  EXPECT_EQ(rtl::dos::StateOf(r), rtl::dos::ReplaceState::ToTemp);
  ASSERT_EQ(rtl::dos::WriteReplacement(r, "new\r\n", 5).value, 0);
  if (c.committed) {
    ASSERT_EQ(rtl::dos::CommitReplace(r).value, 0);
  } else {
    rtl::dos::AbandonReplace(r);
  }
  EXPECT_EQ(rtl::dos::StateOf(r), rtl::dos::ReplaceState::Idle);
  // Opens and renames are summed, so an unchanged total after the refused call shows that it
  // neither opened a file nor tried to take the name again.
  const long opensBefore = rtl::sys::CallCount(Op::Open) + rtl::sys::CallCount(Op::Rename);
  EXPECT_EQ(c.commitAgain ? rtl::dos::CommitReplace(r) : rtl::dos::WriteReplacement(r, "x", 1),
            rtl::dos::kFileNotOpen);
  EXPECT_EQ(rtl::sys::CallCount(Op::Open) + rtl::sys::CallCount(Op::Rename), opensBefore);
  EXPECT_EQ(Contents("KORVELLA.DAT"), c.standing);
  EXPECT_EQ(rtl::dos::StateOf(r), rtl::dos::ReplaceState::Idle);
  // Once a replacement has ended, the exit sequence must find nothing of it to remove; after a
  // commit, the file that took the name has to survive this call.
  rtl::RunExitCleanups();
  EXPECT_EQ(Entries(), std::vector<std::string>{"KORVELLA.DAT"});
}

INSTANTIATE_TEST_SUITE_P(Misuse, EndedReplacement, testing::ValuesIn(kEndedReplacements),
                         [](const testing::TestParamInfo<EndedReplacementCase>& param) {
                           // The test framework accepts only letters, digits and underscores in
                           // these names and needs them to be unique, which binds the name column
                           // of the table.
                           return std::string(param.param.name);
                         });

}  // namespace
