// A directory named on the command line, made into the full name the file
// services take, or the reason it cannot be worked on.
#include "rtl/named_directory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using rtl::DirectoryLook;

// Each row passes through Expand, which puts the real scratch directory in for "@", then through
// ResolveDirectory, and the answer is compared field by field. A path is expected of Found rows
// only, and a code other than 0 of the Refused row only. The tests after the table cover the
// length limit and the current directory, which rows cannot express.
struct NameCase {
  const char* name;
  std::string asked;  // "@" stands for the scratch directory
  std::string from;   // likewise; empty: the current directory
  DirectoryLook look;
  std::string path;   // of a Found one, "@" again
  int code = 0;       // of a Refused one
};

// Only the first "@" is replaced. Text without one, such as "" or "/", comes back unchanged.
std::string Expand(std::string text, const std::string& root) {
  if (const std::size_t at = text.find('@'); at != std::string::npos) text.replace(at, 1, root);
  return text;
}

class ResolveDirectory : public testing::TestWithParam<NameCase> {};

TEST_P(ResolveDirectory, GivesTheFullNameOrWhyNot) {
  testsupport::ScratchDir scratch("dir");
  // Results are compared as text and have their links resolved, so the root must be free of links
  // too. Otherwise a temporary directory reached through a link would fail the Found rows.
  const std::string root = fs::canonical(scratch.path()).string();
  fs::create_directories(root + "/addon/deeper");
  scratch.Write("addon/KORVELLA.CFG", "x");
  fs::create_directory_symlink(root + "/addon", root + "/link");
  // The link names itself, so following it never ends at an entry. That is the one row expected to
  // be Refused, with code 3.
  fs::create_symlink(root + "/loop", root + "/loop");
  const NameCase& c = GetParam();
  const std::string asked = Expand(c.asked, root);
  const rtl::NamedDirectory got = rtl::ResolveDirectory(asked.c_str(), rtl::String(Expand(c.from, root)));
  EXPECT_EQ(got.look, c.look);
  EXPECT_EQ(got.path.view(), c.look == DirectoryLook::Found ? Expand(c.path, root) : "");
  EXPECT_EQ(got.code.value, c.code);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ResolveDirectory,
    testing::Values(
        NameCase{"absolute", "@/addon", "", DirectoryLook::Found, "@/addon/"},
        NameCase{"with_its_separator", "@/addon/", "", DirectoryLook::Found, "@/addon/"},
        NameCase{"dots_on_the_way", "@/addon/deeper/.././", "", DirectoryLook::Found, "@/addon/"},
        NameCase{"a_link_is_the_directory_it_names", "@/link", "", DirectoryLook::Found, "@/addon/"},
        NameCase{"relative_to_an_earlier_one", "deeper", "@/addon/", DirectoryLook::Found,
                 "@/addon/deeper/"},
        NameCase{"absolute_after_an_earlier_one", "@/addon", "@/addon/deeper/", DirectoryLook::Found,
                 "@/addon/"},
        NameCase{"root_keeps_its_one_separator", "/", "", DirectoryLook::Found, "/"},
        NameCase{"missing", "@/nowhere", "", DirectoryLook::Missing, ""},
        NameCase{"missing_on_the_way", "@/nowhere/addon", "", DirectoryLook::Missing, ""},
        NameCase{"empty", "", "", DirectoryLook::Missing, ""},
        NameCase{"a_file", "@/addon/KORVELLA.CFG", "", DirectoryLook::NotADirectory, ""},
        NameCase{"a_file_on_the_way", "@/addon/KORVELLA.CFG/x", "", DirectoryLook::NotADirectory, ""},
        NameCase{"a_loop_of_links", "@/loop", "", DirectoryLook::Refused, "", 3},
        NameCase{"longer_than_the_system_takes", "@/" + std::string(5000, 'd'), "",
                 DirectoryLook::TooLong, ""}),
    [](const testing::TestParamInfo<NameCase>& p) { return std::string(p.param.name); });

// The full name must fit a String with its separator: 254 characters and
// the '/' do, 255 do not.
TEST(ResolveDirectoryName, AFullNameFitsAStringWithItsSeparator) {
  testsupport::ScratchDir scratch("dir");
  std::string path = fs::canonical(scratch.path()).string();
  // Each pass adds a slash and up to 60 letters, and makes that one level before the next is built
  // on it. From a root of 20 characters the lengths run 81, 142, 203 and, with a last name of 50,
  // 254.
  while (path.size() < 254) {
    const std::size_t name = std::min<std::size_t>(60, 254 - path.size() - 1);
    path.append(1, '/').append(name, 'd');
    fs::create_directory(path);
  }
  ASSERT_EQ(path.size(), 254u);
  const rtl::NamedDirectory fits = rtl::ResolveDirectory(path.c_str());
  EXPECT_EQ(fits.look, DirectoryLook::Found);
  EXPECT_EQ(fits.path.view(), path + "/");
  // Dropping one letter and adding two gives 255 characters, which with the separator would need
  // 256. The directory is really made, so that TooLong cannot be confused with Missing.
  const std::string longer = path.substr(0, path.size() - 1) + "ee";
  fs::create_directory(longer);
  EXPECT_EQ(rtl::ResolveDirectory(longer.c_str()).look, DirectoryLook::TooLong);
}

// A relative name with no earlier directory is taken from the current one.
TEST(ResolveDirectoryName, ARelativeNameStartsAtTheCurrentDirectory) {
  testsupport::ScratchDir scratch("dir");
  fs::create_directory(scratch.File("addon"));
  const fs::path before = fs::current_path();
  // The current directory belongs to the whole process, so it is put back straight after the call,
  // before the checks and any later test.
  fs::current_path(scratch.path());
  const rtl::NamedDirectory got = rtl::ResolveDirectory("addon");
  fs::current_path(before);
  EXPECT_EQ(got.look, DirectoryLook::Found);
  EXPECT_EQ(got.path.view(), fs::canonical(scratch.File("addon")).string() + "/");
}

}  // namespace
