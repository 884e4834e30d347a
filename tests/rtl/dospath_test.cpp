// How a name splits into its directory and its last component.
#include "rtl/dospath.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each row holds a name and what the three functions must give for it. The two directory answers
// differ only for a name with no slash: the directory part is then empty, while the directory to
// open is ".".
struct SplitCase {
  const char* name;
  std::string path;
  std::size_t lastStart;
  std::string directory;  // DirectoryPart
  std::string toOpen;     // DirectoryToOpen
};

// In "/srv/bbs/KORVELLA.CFG" the last slash has index 8, so the last component starts at 9. A name
// that ends in a slash has an empty last component, which starts at the name's own length.
const SplitCase kSplits[] = {
    {"plain_name", "KORVELLA.CFG", 0, "", "."},
    {"empty", "", 0, "", "."},
    {"in_a_directory", "/srv/bbs/KORVELLA.CFG", 9, "/srv/bbs/", "/srv/bbs/"},
    {"in_the_root", "/KORVELLA.CFG", 1, "/", "/"},
    {"the_root_itself", "/", 1, "/", "/"},
    {"relative_directory", "doors/x", 6, "doors/", "doors/"},
    {"ends_with_a_slash", "doors/igm/", 10, "doors/igm/", "doors/igm/"},
    {"backslash_is_a_letter_here", "C:\\DOORS\\X", 0, "", "."},
};

class NameSplit : public testing::TestWithParam<SplitCase> {};

TEST_P(NameSplit, GivesTheDirectoryAndWhereTheLastComponentStarts) {
  const SplitCase& c = GetParam();
  EXPECT_EQ(rtl::dos::LastComponentStart(c.path), c.lastStart);
  EXPECT_EQ(rtl::dos::DirectoryPart(c.path), c.directory);
  EXPECT_EQ(rtl::dos::DirectoryToOpen(c.path), c.toOpen);
}

INSTANTIATE_TEST_SUITE_P(Names, NameSplit, testing::ValuesIn(kSplits),
                         [](const testing::TestParamInfo<SplitCase>& row) {
                           return std::string(row.param.name);
                         });

// The view is given its length of 5, since one made from the literal alone would already end at
// the NUL.
TEST(CName, EndsAtTheFirstNulAndAt255Bytes) {
  EXPECT_STREQ(rtl::dos::CName(std::string_view("AB\0CD", 5)).text, "AB");
  const std::string longName(300, 'n');
  EXPECT_EQ(std::string(rtl::dos::CName(longName).text), std::string(255, 'n'));
}

}  // namespace
