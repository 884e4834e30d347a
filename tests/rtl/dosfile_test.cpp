// The DOS file services as both systems give them: the DOS code of each
// kind of failure, names found whatever their case, the directory search by
// the DOS rules, and Ctrl-C.
#include "rtl/dosfile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <concepts>
#include <filesystem>
#include <string>
#include <type_traits>

#include "rtl/dosentry.h"
#include "rtl/dospattern.h"
#include "tests/rtl/dosfile_fixture.h"

namespace {

using rtl::String;
using rtltest::DosFile;
namespace dos = rtl::dos;

// A DOS code and an errno value never pass for one another without a visible
// step: no conversion either way, no comparison of the two.
static_assert(!std::is_convertible_v<int, dos::DosCode>);
static_assert(!std::is_convertible_v<dos::DosCode, int>);
static_assert(!std::equality_comparable_with<dos::DosCode, int>);

// ---- opening for reading ----

TEST_F(DosFile, OpenReadCodes) {
  Plant("file", "x");
  std::filesystem::create_directory(Path("sub"));
  EXPECT_EQ(OpenReadCode("file"), 0);
  EXPECT_EQ(OpenReadCode("missing"), dos::kFileNotFound.value);
  EXPECT_EQ(OpenReadCode("nodir/missing"), dos::kPathNotFound.value);
  EXPECT_EQ(OpenReadCode("file/below"), dos::kPathNotFound.value);  // a file as a directory
  EXPECT_EQ(OpenReadCode("sub"), dos::kAccessDenied.value);         // a directory, as on DOS
}

TEST_F(DosFile, ReadOnlyFileIsStillReadable) {
  Plant("ro", "abc");
  MakeReadOnly("ro");
  EXPECT_EQ(ReadAll("ro"), "abc");
}

TEST_F(DosFile, ReadGivesEverythingThenZero) {
  Plant("f", "hello, world");
  EXPECT_EQ(ReadAll("f"), "hello, world");
}

// ---- names: case-insensitive last component, exact match first ----

TEST_F(DosFile, AnExistingEntryIsFoundWhateverTheCaseOfItsLastComponent) {
  Plant("korvella.cfg", "lower");
  EXPECT_EQ(dos::ResolveName(Name("KORVELLA.CFG")).view(), Path("korvella.cfg"));
  EXPECT_EQ(dos::ResolveName(Name("Korvella.Cfg")).view(), Path("korvella.cfg"));
  EXPECT_EQ(ReadAll("KORVELLA.CFG"), "lower");
  // Nothing matches: the name itself.
  EXPECT_EQ(dos::ResolveName(Name("OTHER.CFG")).view(), Path("OTHER.CFG"));
  EXPECT_EQ(dos::ResolveName(String("relative-none")).view(), "relative-none");
}

TEST_F(DosFile, NamesGoToTheSystemWhole) {
  // A directory path far past the 79 characters of DOS.
  std::string sub = std::string(60, 'd') + "/" + std::string(60, 'e');
  std::filesystem::create_directories(Path(sub));
  const std::string file = sub + "/KORVELLA.CFG";
  ASSERT_GT(Path(file).size(), 130u);
  Plant(file, "deep");
  EXPECT_EQ(ReadAll(file), "deep");
  dos::SearchRec rec;
  EXPECT_EQ(dos::FindFirst(Name(file), dos::kAttrAny, rec).value, 0);
  // The lock file's name differs only in its last character, far past 79.
  Plant(sub + "/KORVELLA.CFX", "");
  EXPECT_EQ(dos::Delete(Name(sub + "/KORVELLA.CFX")).value, 0);
  EXPECT_TRUE(Present(file));
  EXPECT_FALSE(Present(sub + "/KORVELLA.CFX"));
}

// ---- creating ----

TEST_F(DosFile, CreateNewIsExclusive) {
  dos::Handle h = dos::kNoHandle;
  ASSERT_EQ(dos::CreateNew(Name("KORVELLA.CFX"), h).value, 0);
  EXPECT_EQ(dos::Close(h).value, 0);
  EXPECT_EQ(dos::CreateNew(Name("KORVELLA.CFX"), h), dos::kFileExists);
  EXPECT_EQ(dos::CreateNew(Name("korvella.cfx"), h), dos::kFileExists);  // DOS names
  EXPECT_EQ(h, dos::kNoHandle);
  EXPECT_EQ(dos::CreateNew(Name("nodir/x"), h), dos::kPathNotFound);
}

// ---- deleting ----

// A stale lock file is taken over by deleting the very file a look saw:
// another file put in its place since (a taker's, written later) stays.
TEST_F(DosFile, DeleteIfStillRemovesOnlyTheFileALookSaw) {
  Plant("LOCK.CFX", "");
  dos::EntryIdentity seen;
  ASSERT_TRUE(dos::IdentityOf(Name("LOCK.CFX"), seen));
  Plant("next.tmp", "taker");
  std::filesystem::last_write_time(
      Path("next.tmp"), std::filesystem::last_write_time(Path("LOCK.CFX")) + std::chrono::hours(1));
  std::filesystem::rename(Path("next.tmp"), Path("LOCK.CFX"));
  EXPECT_EQ(dos::DeleteIfStill(Name("LOCK.CFX"), seen), dos::kFileNotFound);
  EXPECT_EQ(Contents("LOCK.CFX"), "taker");

  ASSERT_TRUE(dos::IdentityOf(Name("LOCK.CFX"), seen));
  EXPECT_EQ(dos::DeleteIfStill(Name("lock.cfx"), seen).value, 0) << "found whatever its case";
  EXPECT_FALSE(Present("LOCK.CFX"));
  EXPECT_EQ(dos::DeleteIfStill(Name("LOCK.CFX"), seen), dos::kFileNotFound);

  Plant("RO.CFX", "");
  MakeReadOnly("RO.CFX");
  ASSERT_TRUE(dos::IdentityOf(Name("RO.CFX"), seen));
  EXPECT_EQ(dos::DeleteIfStill(Name("RO.CFX"), seen), dos::kAccessDenied);
  EXPECT_TRUE(Present("RO.CFX"));
}

TEST_F(DosFile, DeleteCodes) {
  Plant("plain", "");
  Plant("ro", "");
  MakeReadOnly("ro");
  std::filesystem::create_directory(Path("sub"));
  Plant("Mixed.Case", "");

  EXPECT_EQ(dos::Delete(Name("plain")).value, 0);
  EXPECT_FALSE(Present("plain"));
  EXPECT_EQ(dos::Delete(Name("plain")), dos::kFileNotFound);
  EXPECT_EQ(dos::Delete(Name("nodir/plain")), dos::kPathNotFound);
  EXPECT_EQ(dos::Delete(Name("ro")), dos::kAccessDenied);
  EXPECT_TRUE(Present("ro"));
  EXPECT_EQ(dos::Delete(Name("sub")), dos::kAccessDenied);
  EXPECT_TRUE(Present("sub"));
  EXPECT_EQ(dos::Delete(Name("MIXED.CASE")).value, 0);
  EXPECT_FALSE(Present("Mixed.Case"));
}

// ---- the directory search ----

TEST(DosPattern, MatchesByDosRules) {
  struct Row {
    const char* pattern;
    const char* name;
    bool match;
  };
  const Row rows[] = {
      {"KORVELLA.CFG", "korvella.cfg", true},
      {"*.CFG", "KORVELLA.CFG", true},
      {"*.cfg", "KORVELLA.CFG", true},
      {"*.CFG", "KORVELLA.DAT", false},
      {"*.*", "KORVELLA.CFG", true},
      {"*.*", "Makefile", true},
      {"*.*", ".hidden", true},
      {"*", "Makefile", true},
      {"*", "KORVELLA.CFG", false},  // no dot: the extension must be empty
      {"KORV*", "KORVELLA", true},
      {"KORV*", "KORVELLA.CFG", false},
      {"KORV*.*", "KORVELLA.CFG", true},
      {"K*A.CFG", "KXXXXXXB.CFG", true},  // '*' takes the rest of its part
      {"KORVELLA.CF?", "KORVELLA.CFX", true},
      {"KORVELLA.CF?", "KORVELLA.CF", true},  // '?' matches the end of a part
      {"KORVELLA.CF?", "KORVELLA.CFXY", false},
      {"????????.???", "KORV.C", true},
      {"?", "", true},
      {"??", "abc", false},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"*.tar.*", "x.tar.gz", true},  // the extension follows the last dot
      {"*.gz", "x.tar.gz", true},
      {"*.", "noext", true},
      {"*.", "has.ext", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(dos::MatchesDosPattern(row.pattern, row.name), row.match)
        << row.pattern << " vs " << row.name;
  }
}

TEST_F(DosFile, FindFirstDoesNotCountDotEntries) {
  std::filesystem::create_directory(Path("empty"));
  dos::SearchRec rec;
  EXPECT_EQ(dos::FindFirst(Name("empty/*.*"), dos::kAttrAny, rec), dos::kNoMoreFiles);
}

TEST_F(DosFile, FindFirstInTheCurrentDirectory) {
  Plant("here.cfg", "");
  const std::filesystem::path saved = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
  dos::SearchRec rec;
  const int wild = dos::FindFirst(String("*.CFG"), dos::kAttrAny, rec).value;
  const int plain = dos::FindFirst(String("HERE.CFG"), dos::kAttrAny, rec).value;
  std::filesystem::current_path(saved);
  EXPECT_EQ(wild, 0);
  EXPECT_EQ(plain, 0);
  EXPECT_EQ(rec.name.view(), "here.cfg");
}

// ---- Ctrl-C ----

TEST_F(DosFile, CtrlCNoticedDuringAFileOperationEndsTheRunWith255) {
  Plant("f", "x");
  rtl::BreakPending = 1;
  try {
    OpenReadCode("f");
    ADD_FAILURE() << "no exit";
  } catch (const rtl::ProgramExit& e) {
    EXPECT_EQ(e.code(), rtl::kBreakExitCode);
  }
  rtl::BreakPending = 0;
}

}  // namespace
