// The DOS file services on Windows: the DOS codes of each kind of failure,
// the directory search by the DOS rules, names in code page 437.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "rtl/dosfile.h"
#include "rtl/dospath.h"
#include "rtl/progpath.h"
#include "rtl/win32/doserror.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace dos = rtl::dos;
using testsupport::ScratchDir;

// What stands in the scratch directory before each case.
void Furnish(const ScratchDir& dir) {
  // README is the only file here without an extension, and LOCKED.DAT the only read-only one; the
  // search and failure cases below rely on that.
  dir.Write("KORVELLA.CFG", "cfg");
  dir.Write("README", "r");
  dir.Write("notes.txt", "n");
  dir.Write("LOCKED.DAT", "kept");
  testsupport::SetReadOnly(dir / "LOCKED.DAT", true);
  dir.Write("HID.DAT", "h");
  ::SetFileAttributesW((dir / "HID.DAT").c_str(), FILE_ATTRIBUTE_HIDDEN);
  std::filesystem::create_directory(dir / "SUB");
}

// Each test gets its own scratch directory, furnished before its body runs. The parameterised
// fixtures below inherit this, so a case that truncates or creates a file cannot change what the
// next case finds.
class FileServicesTest : public testing::Test {
 protected:
  void SetUp() override { Furnish(dir_); }
  rtl::String Name(const char* entry) const { return dir_.Name(entry); }
  ScratchDir dir_;
};

// Each failing operation and the DOS code it gives.
struct FailureCase {
  const char* name;
  const char* entry;
  // A plain function pointer, so dos::Delete fits as it is, while the services that hand back a
  // handle need the wrappers below.
  dos::DosCode (*op)(const rtl::String&);
  int expected;
};
// GoogleTest finds this overload by the argument's type and prints the case's name instead of the
// raw bytes of the struct.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// Fits OpenRead to the signature of FailureCase::op. The handle is closed again on success, so
// only the code remains and no open file hinders later steps. Create and CreateNew below work the
// same way.
dos::DosCode Open(const rtl::String& name) {
  dos::Handle h = dos::kNoHandle;
  const dos::DosCode code = dos::OpenRead(name, h);
  if (code.ok()) dos::Close(h);
  return code;
}
dos::DosCode Create(const rtl::String& name) {
  dos::Handle h = dos::kNoHandle;
  const dos::DosCode code = dos::Create(name, h);
  if (code.ok()) dos::Close(h);
  return code;
}
dos::DosCode CreateNew(const rtl::String& name) {
  dos::Handle h = dos::kNoHandle;
  const dos::DosCode code = dos::CreateNew(name, h);
  if (code.ok()) dos::Close(h);
  return code;
}

// The files come from one base and the parameter from the other. TestWithParam would not do here,
// as it brings in a second testing::Test base beside the one FileServicesTest already has.
class FileFailureTest : public FileServicesTest,
                        public testing::WithParamInterface<FailureCase> {};

TEST_P(FileFailureTest, GivesTheDosCode) {
  EXPECT_EQ(GetParam().op(Name(GetParam().entry)).value, GetParam().expected);
  // Checked after every case, so a refused create or delete that still damaged the read-only file
  // would show.
  EXPECT_EQ(dir_.Read("LOCKED.DAT"), "kept");
}

// The codes tell where an operation stopped: MISSING.CFG gives 2 because its directory exists,
// NODIR\X gives 3 because the directory itself is missing, and a read-only file or a directory
// gives 5. An expected 0 means success. Creating over HID.DAT must succeed although CreateFileW
// with CREATE_ALWAYS refuses a hidden file unless the hidden attribute is passed along.
INSTANTIATE_TEST_SUITE_P(
    Codes, FileFailureTest,
    testing::Values(FailureCase{"open_missing_file", "MISSING.CFG", Open, 2},
                    FailureCase{"open_in_missing_directory", "NODIR\\KORVELLA.CFG", Open, 3},
                    FailureCase{"open_directory", "SUB", Open, 5},
                    FailureCase{"open_any_case", "korvella.cfg", Open, 0},
                    FailureCase{"create_over_read_only", "LOCKED.DAT", Create, 5},
                    FailureCase{"create_over_read_only_other_case", "locked.dat", Create, 5},
                    FailureCase{"create_over_directory", "SUB", Create, 5},
                    FailureCase{"create_over_hidden_file", "HID.DAT", Create, 0},
                    FailureCase{"create_in_missing_directory", "NODIR\\NEW.DAT", Create, 3},
                    FailureCase{"create_new_over_existing", "README", CreateNew, 80},
                    FailureCase{"delete_read_only", "LOCKED.DAT", dos::Delete, 5},
                    FailureCase{"delete_directory", "SUB", dos::Delete, 5},
                    FailureCase{"delete_missing", "MISSING.CFG", dos::Delete, 2},
                    FailureCase{"delete_in_missing_directory", "NODIR\\X", dos::Delete, 3}),
    [](const testing::TestParamInfo<FailureCase>& p) { return std::string(p.param.name); });

TEST_F(FileServicesTest, AFileOpenWithoutSharingGivesAccessDenied) {
  // The share mode of 0 makes Windows refuse every further open with a sharing violation while
  // this handle lives.
  const HANDLE held = ::CreateFileW((dir_ / "README").c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Open(Name("README")).value, 5);
  ::CloseHandle(held);
  // The same open succeeds once the handle is closed, which shows that the 5 came from the sharing
  // and not from the file.
  EXPECT_EQ(Open(Name("README")).value, 0);
}

TEST_F(FileServicesTest, CreateTruncatesAndWritesTheBytes) {
  dos::Handle h = dos::kNoHandle;
  ASSERT_EQ(dos::Create(Name("notes.txt"), h).value, 0);
  // The carriage return and line feed must reach the file as the two bytes given, with no newline
  // translation on the way.
  ASSERT_EQ(dos::Write(h, "ab\r\n", 4).value, 0);
  ASSERT_EQ(dos::Commit(h).value, 0);
  ASSERT_EQ(dos::Close(h).value, 0);
  EXPECT_EQ(dir_.Read("notes.txt"), "ab\r\n");
  EXPECT_EQ(dos::Close(h), dos::kInvalidHandle) << "a handle closed twice";
}

TEST_F(FileServicesTest, ReadGivesTheBytesThenTheEnd) {
  dos::Handle h = dos::kNoHandle;
  ASSERT_EQ(dos::OpenRead(Name("KORVELLA.CFG"), h).value, 0);
  // The buffer is larger than the three-byte file, so the first read is a short one: it still
  // gives code 0, with got set to 3.
  char buf[8] = {};
  std::size_t got = 0;
  ASSERT_EQ(dos::Read(h, buf, sizeof buf, got).value, 0);
  EXPECT_EQ(std::string(buf, got), "cfg");
  ASSERT_EQ(dos::Read(h, buf, sizeof buf, got).value, 0);
  // The end of the file is no error: the code is 0 again, and only the count of zero tells the
  // caller to stop.
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(dos::Write(h, "x", 1).value, 5) << "a file open for reading only";
  dos::Close(h);
}

// A look at a lock file opens it for reading; its holder removes it at the
// same moment, and that removal must not fail (its UnLockFile would end
// the holder's run with an error).
TEST_F(FileServicesTest, AFileOpenForReadingCanStillBeRemoved) {
  dos::Handle h = dos::kNoHandle;
  ASSERT_EQ(dos::OpenRead(Name("README"), h).value, 0);
  // Windows allows this removal only if OpenRead opened the file with FILE_SHARE_DELETE.
  EXPECT_NE(::DeleteFileW((dir_ / "README").c_str()), 0)
      << "the removal was refused, Windows error " << ::GetLastError();
  dos::Close(h);
  // Checked only after the close, because a file deleted while open can keep its name until its
  // last handle is gone.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "README"));
}

struct SearchCase {
  const char* name;
  const char* pattern;
  // The attribute bits the search admits beyond ordinary files.
  std::uint8_t mask;
  int expectedCode;
  const char* expectedName;
  std::uint8_t expectedAttr;
};
void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

class DirectorySearchTest : public FileServicesTest,
                            public testing::WithParamInterface<SearchCase> {};

TEST_P(DirectorySearchTest, FindsByTheDosRules) {
  const SearchCase& c = GetParam();
  dos::SearchRec found;
  EXPECT_EQ(dos::FindFirst(Name(c.pattern), c.mask, found).value, c.expectedCode);
  // Compared for failed searches too: their expected name is empty, so a search that finds nothing
  // must leave the record's name empty.
  EXPECT_EQ(found.name.view(), c.expectedName);
  if (c.expectedCode == 0) {
    // Windows sets the archive bit on newly written files, so it is masked out first: LOCKED.DAT
    // with attributes 0x21 compares as 0x01.
    EXPECT_EQ(found.attr & ~dos::kAttrArchive, c.expectedAttr);
  }
}

// With mask 0 the search passes over hidden files and directories but not read-only files. So
// "*.*" gives KORVELLA.CFG: HID.DAT would sort before it but is hidden, and K comes before L, R
// and the lower-case n in byte order. A failed search gives 2 for a plain name, 18 for a pattern
// that matches nothing, and 3 when the directory is missing.
INSTANTIATE_TEST_SUITE_P(
    Patterns, DirectorySearchTest,
    testing::Values(
        SearchCase{"plain_name_any_case_gives_name_on_disk", "korvella.cfg", 0, 0, "KORVELLA.CFG", 0},
        SearchCase{"star_matches_only_names_without_extension", "*", 0, 0, "README", 0},
        SearchCase{"star_dot_star_first_in_byte_order", "*.*", 0, 0, "KORVELLA.CFG", 0},
        SearchCase{"question_marks_any_case", "K???ELLA.c?g", 0, 0, "KORVELLA.CFG", 0},
        SearchCase{"directory_only_with_its_bit", "SU*", 0, 18, "", 0},
        SearchCase{"directory_with_its_bit", "SU*", dos::kAttrDirectory, 0, "SUB", 0x10},
        SearchCase{"hidden_only_with_its_bit", "HID.*", 0, 18, "", 0},
        SearchCase{"hidden_with_its_bit", "HID.*", dos::kAttrAny, 0, "HID.DAT", 0x02},
        SearchCase{"read_only_never_excluded", "LOCKED.*", 0, 0, "LOCKED.DAT", 0x01},
        SearchCase{"plain_name_missing", "MISSING.CFG", dos::kAttrAny, 2, "", 0},
        SearchCase{"pattern_matching_nothing", "*.XYZ", dos::kAttrAny, 18, "", 0},
        SearchCase{"missing_directory", "NODIR\\*.*", dos::kAttrAny, 3, "", 0}),
    [](const testing::TestParamInfo<SearchCase>& p) { return std::string(p.param.name); });

TEST_F(FileServicesTest, CodePageNamesCrossTheSystemBoundaryBothWays) {
  const rtl::String name = Name("\x8E" "RGER.TXT");  // 0x8E is A with diaeresis
  dos::Handle h = dos::kNoHandle;
  ASSERT_EQ(dos::Create(name, h).value, 0);
  dos::Close(h);
  // Looks for the file by its Unicode name, past the code under test, so two conversion errors
  // that cancel out cannot pass unseen.
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(dir_.path()) / L"\u00C4RGER.TXT"));
  dos::SearchRec found;
  ASSERT_EQ(dos::FindFirst(Name("?RGER.*"), 0, found).value, 0);
  // The way back: the search must turn U+00C4 from the disk into the single byte 0x8E again.
  EXPECT_EQ(found.name.view(), "\x8E" "RGER.TXT");
}

TEST_F(FileServicesTest, ANameOutsideTheCodePageIsPassedOver) {
  dir_.Write("a", "");
  // The euro sign has no byte in code page 437, so the file is made under a plain name and then
  // renamed through the wide-character path.
  std::filesystem::rename(dir_ / "a", std::filesystem::path(dir_.path()) / L"\u20AC.TXT");
  dos::SearchRec found;
  // No furnished file has a one-character name with this extension, so the renamed file is the
  // sole candidate, and passing over it leaves code 18.
  EXPECT_EQ(dos::FindFirst(Name("?.TXT"), 0, found).value, 18);
}

struct SplitCase {
  const char* name;
  const char* path;
  // Zero-based offset of the last component's first character.
  std::size_t start;
};
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class LastComponentTest : public testing::TestWithParam<SplitCase> {};

TEST_P(LastComponentTest, StartsAfterTheLastSeparator) {
  EXPECT_EQ(dos::LastComponentStart(GetParam().path), GetParam().start);
}

// In the first path "C:\" ends at offset 3, "BBS\" at 7 and "LORD\" at 12, where the file name
// starts. The colon counts as a separator as well, hence 2 for the drive-relative name. A path
// that ends in a separator gives its own length, 7, which means an empty last component.
INSTANTIATE_TEST_SUITE_P(
    Paths, LastComponentTest,
    testing::Values(SplitCase{"backslashes", "C:\\BBS\\LORD\\KORVCONV.EXE", 12},
                    SplitCase{"drive_relative", "C:KORVCONV.EXE", 2},
                    SplitCase{"forward_slash", "C:/BBS/KC.EXE", 7},
                    SplitCase{"bare_name", "KORVCONV.EXE", 0},
                    SplitCase{"directory_only", "C:\\BBS\\", 7}),
    [](const testing::TestParamInfo<SplitCase>& p) { return std::string(p.param.name); });

TEST(ProgramPath, IsTheFullPathOfTheRunningProgram) {
  const rtl::String path = rtl::ProgramPath();
  // Must stop the test when it fails, since the next lines index the string. Offset 0 is the drive
  // letter.
  ASSERT_GE(path.length(), 3u);
  EXPECT_EQ(path[1], ':');
  EXPECT_EQ(path[2], '\\');
  // Tied to the file name of the test program: building it under another name breaks this check.
  EXPECT_NE(path.view().find("win32_tests.exe"), std::string_view::npos) << path.view();
  EXPECT_FALSE(rtl::ProgramPathTooLong());
}

struct ErrorCase {
  const char* name;
  DWORD error;
  // What the program was doing when the error came, since one Windows error can map to different
  // DOS codes.
  dos::Doing doing;
  int expected;
};
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class WindowsErrorTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(WindowsErrorTest, MapsToTheDosCode) {
  EXPECT_EQ(rtl::win32::DosErrorFromWin32(GetParam().error, GetParam().doing).value,
            GetParam().expected);
}

// The operation decides where the error alone does not: ERROR_IO_DEVICE gives 161 on a read but
// 160 on a write or a rename. ERROR_NET_WRITE_FAULT shows the fallback for an error with no code
// of its own: 161 on a read, 160 on a close and 5 on an open.
INSTANTIATE_TEST_SUITE_P(
    Codes, WindowsErrorTest,
    testing::Values(
        ErrorCase{"file_not_found", ERROR_FILE_NOT_FOUND, dos::Doing::Open, 2},
        ErrorCase{"path_not_found", ERROR_PATH_NOT_FOUND, dos::Doing::Open, 3},
        ErrorCase{"invalid_name_is_a_path_problem", ERROR_INVALID_NAME, dos::Doing::Open, 3},
        ErrorCase{"too_many_open_files", ERROR_TOO_MANY_OPEN_FILES, dos::Doing::Open, 4},
        ErrorCase{"sharing_violation", ERROR_SHARING_VIOLATION, dos::Doing::Open, 5},
        ErrorCase{"lock_violation", ERROR_LOCK_VIOLATION, dos::Doing::Read, 5},
        ErrorCase{"invalid_handle", ERROR_INVALID_HANDLE, dos::Doing::Read, 6},
        ErrorCase{"file_exists", ERROR_FILE_EXISTS, dos::Doing::Write, 80},
        ErrorCase{"disk_full", ERROR_DISK_FULL, dos::Doing::Write, 101},
        ErrorCase{"write_protected", ERROR_WRITE_PROTECT, dos::Doing::Write, 150},
        ErrorCase{"not_ready", ERROR_NOT_READY, dos::Doing::Open, 152},
        ErrorCase{"io_error_on_write", ERROR_IO_DEVICE, dos::Doing::Write, 160},
        ErrorCase{"io_error_on_read", ERROR_IO_DEVICE, dos::Doing::Read, 161},
        ErrorCase{"io_error_on_rename", ERROR_IO_DEVICE, dos::Doing::Other, 160},
        ErrorCase{"unknown_on_read", ERROR_NET_WRITE_FAULT, dos::Doing::Read, 161},
        ErrorCase{"unknown_on_close", ERROR_NET_WRITE_FAULT, dos::Doing::Close, 160},
        ErrorCase{"unknown_on_open", ERROR_NET_WRITE_FAULT, dos::Doing::Open, 5},
        // A standard stream not open for writing is a closed handle, as on
        // the POSIX side; a reader that went away is a write fault.
        ErrorCase{"output_refused_as_access", ERROR_ACCESS_DENIED, dos::Doing::Output, 6},
        ErrorCase{"output_to_a_closed_pipe", ERROR_BROKEN_PIPE, dos::Doing::Output, 160},
        ErrorCase{"output_to_a_closing_pipe", ERROR_NO_DATA, dos::Doing::Output, 160},
        ErrorCase{"output_to_a_full_disk", ERROR_DISK_FULL, dos::Doing::Output, 101}),
    [](const testing::TestParamInfo<ErrorCase>& p) { return std::string(p.param.name); });

}  // namespace
