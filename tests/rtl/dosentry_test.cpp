/*
 * Tests how directory entries are looked up without regard to case, on real files in a scratch
 * directory. Plant puts a file down under an exact spelling, and the lookup then asks for it under
 * the same or another one. The cases need a file system that keeps apart names differing only in
 * case.
 */
#include "rtl/dosentry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "rtl_fixture.h"

namespace {

class DosEntryTest : public rtltest::ScratchDir {};

TEST_F(DosEntryTest, IdentityTellsAReplacedFileFromTheSameOne) {
  rtl::dos::EntryIdentity first, again, replaced, lower;
  EXPECT_FALSE(rtl::dos::IdentityOf(Name("LOCK.CFX"), first));
  Plant("LOCK.CFX", "");
  ASSERT_TRUE(rtl::dos::IdentityOf(Name("LOCK.CFX"), first));
  ASSERT_TRUE(rtl::dos::IdentityOf(Name("LOCK.CFX"), again));
  EXPECT_EQ(first, again);
  ASSERT_TRUE(rtl::dos::IdentityOf(Name("lock.cfx"), lower));
  EXPECT_EQ(first, lower) << "found whatever its case";

  // The new file is made while the old one still exists, so the two cannot share an inode number;
  // deleting first and creating again might reuse it.
  Plant("next.tmp", "");
  ASSERT_EQ(std::rename(Path("next.tmp").c_str(), Path("LOCK.CFX").c_str()), 0);
  ASSERT_TRUE(rtl::dos::IdentityOf(Name("LOCK.CFX"), replaced));
  EXPECT_NE(first, replaced);
}

TEST_F(DosEntryTest, FindingAnEntryGivesItsOwnSpellingAndIdentity) {
  rtl::dos::EntryIdentity found, identity;
  // A marker that shows a failed lookup leaves own untouched.
  rtl::String own("unchanged");
  EXPECT_FALSE(rtl::dos::FindEntry(Name("LOCK.CFX"), own, found));
  EXPECT_EQ(own.view(), "unchanged");
  Plant("lock.cfx", "");
  ASSERT_TRUE(rtl::dos::FindEntry(Name("LOCK.CFX"), own, found));
  // The result is the whole path, with the entry spelled as on disk and not as asked for.
  EXPECT_EQ(own.view(), Path("lock.cfx"));
  ASSERT_TRUE(rtl::dos::IdentityOf(Name("lock.cfx"), identity));
  EXPECT_EQ(found, identity);
}

TEST_F(DosEntryTest, DanglingLinksOnly) {
  Plant("FILE.DAT", "");
  std::filesystem::create_symlink(Path("FILE.DAT"), Path("GOOD.LNK"));
  std::filesystem::create_symlink(Path("NOWHERE"), Path("BAD.LNK"));
  // A link is found in either case, and a name with nothing behind it is not a dangling link.
  const struct {
    const char* name;
    bool dangling;
  } cases[] = {{"BAD.LNK", true}, {"bad.lnk", true}, {"GOOD.LNK", false},
               {"FILE.DAT", false}, {"MISSING", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rtl::dos::IsDanglingLink(Name(c.name)), c.dangling);
  }
}

TEST_F(DosEntryTest, OtherCaseVariantsAreRegularFilesSpelledOtherwise) {
  const struct {
    std::vector<std::string> files;
    std::vector<std::string> dirs;
    // True when a regular file has the name in another spelling: korvella.cfX counts even with no
    // KORVELLA.CFX beside it, while a directory called korvella.cfx does not.
    bool variant;
  } cases[] = {
      {{"KORVELLA.CFX"}, {}, false},
      {{"KORVELLA.CFX", "korvella.cfx"}, {}, true},
      {{"korvella.cfX"}, {}, true},
      {{"KORVELLA.CFX", "KORVELLA.DAX", "KORVELLA.CF"}, {}, false},
      {{"KORVELLA.CFX"}, {"korvella.cfx"}, false},
      {{}, {}, false},
  };
  for (const auto& c : cases) {
    std::string layout;
    for (const auto& f : c.files) layout += f + " ";
    for (const auto& d : c.dirs) layout += d + "/ ";
    SCOPED_TRACE(layout);
    for (const auto& f : c.files) Plant(f, "");
    for (const auto& d : c.dirs) std::filesystem::create_directory(Path(d));
    EXPECT_EQ(rtl::dos::OtherCaseVariantExists(Name("KORVELLA.CFX")), c.variant);
    // Empties the directory, or this case's files would count as variants in the next.
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      std::filesystem::remove(entry.path());
    }
  }
}

TEST_F(DosEntryTest, OtherCaseVariantsOfARelativeName) {
  // The working directory belongs to the whole process, so it is put back at the end for the tests
  // that follow.
  const std::filesystem::path back = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
  Plant("korvella.cfx", "");
  EXPECT_TRUE(rtl::dos::OtherCaseVariantExists(rtl::String("KORVELLA.CFX")));
  // The only file there is spelled exactly as asked, so it is no other variant.
  EXPECT_FALSE(rtl::dos::OtherCaseVariantExists(rtl::String("korvella.cfx")));
  std::filesystem::current_path(back);
}

}  // namespace
