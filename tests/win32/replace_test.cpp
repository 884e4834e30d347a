// Replacing a file on Windows: the earlier file keeps its attributes, a file
// made read-only meanwhile stands, and the temporary files of killed runs go.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "rtl/replacefile.h"
#include "rtl/runerror.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace dos = rtl::dos;
using testsupport::ScratchDir;
using Names = std::vector<std::string>;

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

TEST_F(ReplaceTest, AnEarlierFileIsReplacedAndKeepsItsAttributes) {
  dir_.Write("KORVELLA.DAT", "old contents that are longer");
  ::SetFileAttributesW((dir_ / "KORVELLA.DAT").c_str(), FILE_ATTRIBUTE_HIDDEN);
  ASSERT_EQ(Replace("korvella.dat", "new").value, 0);
  EXPECT_EQ(dir_.Read("KORVELLA.DAT"), "new");
  EXPECT_NE(::GetFileAttributesW((dir_ / "KORVELLA.DAT").c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_EQ(dir_.Entries(), Names{"KORVELLA.DAT"});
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
  EXPECT_EQ(dir_.Entries(), (Names{".korvconv-000000000000.tmp", ".korvconv-a1B2c3D4e5F6.tmp.bak",
                                   ".korvconv-short.tmp", "KORVELLA.DAT"}));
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
  EXPECT_EQ(dir_.Entries(), (Names{".korvconv-a1B2c3D4e5F6.tmp", "KORVELLA.DAT"}));
  ::CloseHandle(live);
  EXPECT_EQ(dir_.Read(".korvconv-a1B2c3D4e5F6.tmp"), "a slow run's new file");
  ASSERT_EQ(Replace("KORVELLA.DAT", "newer").value, 0);
  EXPECT_EQ(dir_.Read("KORVELLA.DAT"), "newer");
  EXPECT_EQ(dir_.Entries(), Names{"KORVELLA.DAT"});
}

TEST_F(ReplaceTest, AFileMadeReadOnlyMeanwhileStandsAndTheTemporaryFileGoes) {
  dir_.Write("KORVELLA.DAT", "old");
  dos::Replacement r;
  ASSERT_EQ(dos::BeginReplace(dir_.Name("KORVELLA.DAT"), r).value, 0);
  ASSERT_EQ(dos::Write(r.handle, "new", 3).value, 0);
  testsupport::SetReadOnly(dir_ / "KORVELLA.DAT", true);
  EXPECT_EQ(dos::CommitReplace(r).value, 5);
  EXPECT_EQ(dir_.Read("KORVELLA.DAT"), "old");
  EXPECT_EQ(dir_.Entries(), Names{"KORVELLA.DAT"});
}

}  // namespace
