// Replacing a file on Windows: the earlier file stands until the new one is
// complete on disk, keeps its attributes, and nothing is left behind.
#include <gtest/gtest.h>
#include <windows.h>

#include "rtl/exitseq.h"
#include "rtl/replacefile.h"
#include "rtl/runerror.h"
#include "rtl/textfile.h"
#include "tests/win32/scratch.h"

namespace {

namespace dos = rtl::dos;
using win32test::ScratchDir;

class ReplaceTest : public testing::Test {
 protected:
  void TearDown() override { rtl::InOutRes = 0; }

  dos::DosCode Replace(const char* entry, std::string_view bytes) {
    dos::Replacement r;
    if (const dos::DosCode code = dos::BeginReplace(dir_.Name(entry), r); code.failed()) {
      return code;
    }
    const dos::DosCode written = dos::WriteReplacement(r, bytes.data(), bytes.size());
    if (written.failed()) {
      dos::AbandonReplace(r);
      return written;
    }
    return dos::CommitReplace(r);
  }

  ScratchDir dir_;
};

TEST_F(ReplaceTest, ANewFileTakesTheNameWithNothingBeside) {
  ASSERT_EQ(Replace("KORVELLA.DAT", "new\r\n").value, 0);
  EXPECT_EQ(dir_.Read("KORVELLA.DAT"), "new\r\n");
  EXPECT_EQ(dir_.Listing(), "KORVELLA.DAT ");
}

TEST_F(ReplaceTest, AnEarlierFileIsReplacedAndKeepsItsAttributes) {
  dir_.Write("KORVELLA.DAT", "old contents that are longer");
  ::SetFileAttributesW((dir_ / "KORVELLA.DAT").c_str(), FILE_ATTRIBUTE_HIDDEN);
  ASSERT_EQ(Replace("korvella.dat", "new").value, 0);
  EXPECT_EQ(dir_.Read("KORVELLA.DAT"), "new");
  EXPECT_NE(::GetFileAttributesW((dir_ / "KORVELLA.DAT").c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_EQ(dir_.Listing(), "KORVELLA.DAT ");
}

// What runs killed outright left beside the file goes; what only looks
// like it stays.
TEST_F(ReplaceTest, TemporaryFilesOfKilledRunsAreRemovedByTheNextReplacement) {
  dir_.Write("KORVELLA.DAT", "old");
  dir_.Write(".korvconv-a1B2c3D4e5F6.tmp", "half");
  dir_.Write(".korvconv-zzzzzzzzzzzz.tmp", "");
  dir_.Write(".korvconv-short.tmp", "not ours");
  dir_.Write(".korvconv-a1B2c3D4e5F6.tmp.bak", "not ours");
  std::filesystem::create_directory(dir_ / ".korvconv-000000000000.tmp");
  ASSERT_EQ(Replace("KORVELLA.DAT", "new").value, 0);
  EXPECT_EQ(dir_.Read("KORVELLA.DAT"), "new");
  EXPECT_EQ(dir_.Listing(),
            ".korvconv-000000000000.tmp .korvconv-a1B2c3D4e5F6.tmp.bak .korvconv-short.tmp "
            "KORVELLA.DAT ");
}

// A run slower than the lock's stale timeout still holds its temporary
// file open (shared for deletion, as the run opens it): the next run's
// sweep leaves it until that run has let it go.
TEST_F(ReplaceTest, ATemporaryFileALiveRunHoldsOpenStays) {
  dir_.Write("KORVELLA.DAT", "old");
  dir_.Write(".korvconv-a1B2c3D4e5F6.tmp", "a slow run's new file");
  const HANDLE live = ::CreateFileW((dir_ / ".korvconv-a1B2c3D4e5F6.tmp").c_str(), GENERIC_WRITE,
                                    FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(live, INVALID_HANDLE_VALUE);
  ASSERT_EQ(Replace("KORVELLA.DAT", "new").value, 0);
  EXPECT_EQ(dir_.Listing(), ".korvconv-a1B2c3D4e5F6.tmp KORVELLA.DAT ");
  ::CloseHandle(live);
  EXPECT_EQ(dir_.Read(".korvconv-a1B2c3D4e5F6.tmp"), "a slow run's new file");
  ASSERT_EQ(Replace("KORVELLA.DAT", "newer").value, 0);
  EXPECT_EQ(dir_.Read("KORVELLA.DAT"), "newer");
  EXPECT_EQ(dir_.Listing(), "KORVELLA.DAT ");
}

TEST_F(ReplaceTest, AReadOnlyFileGives5AndStands) {
  dir_.Write("KORVELLA.DAT", "old");
  win32test::SetReadOnly(dir_ / "KORVELLA.DAT", true);
  EXPECT_EQ(Replace("KORVELLA.DAT", "new").value, 5);
  EXPECT_EQ(dir_.Read("KORVELLA.DAT"), "old");
  EXPECT_EQ(dir_.Listing(), "KORVELLA.DAT ");
}

TEST_F(ReplaceTest, ADirectoryOfThatNameGives5) {
  std::filesystem::create_directory(dir_ / "KORVELLA.DAT");
  EXPECT_EQ(Replace("KORVELLA.DAT", "new").value, 5);
  EXPECT_EQ(dir_.Listing(), "KORVELLA.DAT ");
}

TEST_F(ReplaceTest, AFileMadeReadOnlyMeanwhileStandsAndTheTemporaryFileGoes) {
  dir_.Write("KORVELLA.DAT", "old");
  dos::Replacement r;
  ASSERT_EQ(dos::BeginReplace(dir_.Name("KORVELLA.DAT"), r).value, 0);
  ASSERT_EQ(dos::Write(r.handle, "new", 3).value, 0);
  win32test::SetReadOnly(dir_ / "KORVELLA.DAT", true);
  EXPECT_EQ(dos::CommitReplace(r).value, 5);
  EXPECT_EQ(dir_.Read("KORVELLA.DAT"), "old");
  EXPECT_EQ(dir_.Listing(), "KORVELLA.DAT ");
}

TEST_F(ReplaceTest, AnAbandonedReplacementLeavesTheEarlierFile) {
  dir_.Write("KORVELLA.DAT", "old");
  dos::Replacement r;
  ASSERT_EQ(dos::BeginReplace(dir_.Name("KORVELLA.DAT"), r).value, 0);
  ASSERT_EQ(dos::Write(r.handle, "half", 4).value, 0);
  dos::AbandonReplace(r);
  EXPECT_EQ(dir_.Read("KORVELLA.DAT"), "old");
  EXPECT_EQ(dir_.Listing(), "KORVELLA.DAT ");
}

TEST_F(ReplaceTest, TheExitSequenceRemovesAPendingTemporaryFile) {
  dos::Replacement r;
  ASSERT_EQ(dos::BeginReplace(dir_.Name("KORVELLA.DAT"), r).value, 0);
  ASSERT_NE(dir_.Listing(), "");
  // A run that ends while the new file is open: the clean-up comes first,
  // the end of the process closes the handle.
  rtl::RunExitCleanups();
  ASSERT_EQ(dos::Close(r.handle).value, 0);
  EXPECT_EQ(dir_.Listing(), "");
}

TEST_F(ReplaceTest, ATextFileReplacesOnlyAtItsClose) {
  dir_.Write("KORVELLA.DAT", "old");
  rtl::TextFile f;
  rtl::Assign(f, dir_.Name("KORVELLA.DAT"));
  rtl::RewriteReplacing(f);
  rtl::Write(f, "line");
  rtl::WriteLn(f);
  EXPECT_EQ(dir_.Read("KORVELLA.DAT"), "old");
  rtl::Close(f);
  EXPECT_EQ(rtl::IOResult(), 0);
  EXPECT_EQ(dir_.Read("KORVELLA.DAT"), "line\r\n");
}

}  // namespace
