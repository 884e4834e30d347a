// The held directory on POSIX: once held, a name in it reaches the directory
// opened then, whatever has become of its name; other names go as named.
#include "rtl/held_directory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lock/lordlock.h"
#include "rtl/runerror.h"
#include "rtl/textfile.h"
#include "tests/rtl/replacefile_fixture.h"

namespace {

namespace fs = std::filesystem;

// Two directories hold a file of the same name with different first lines, so the line read tells
// which directory a name reached: "held" or "other".
class HeldDirectory : public rtltest::ReplacingTextFile {
 protected:
  void SetUp() override {
    ReplacingTextFile::SetUp();
    // The working directory belongs to the whole process; TearDown puts it back, and the tests of
    // a failed hold compare against it.
    before_ = fs::current_path();
    fs::create_directory(Path("addon"));
    fs::create_directory(Path("other"));
    Plant("addon/KORVELLA.CFG", "held\r\n");
    Plant("other/KORVELLA.CFG", "other\r\n");
  }
  void TearDown() override {
    rtl::LetGoOfHeldDirectoryForTest();
    fs::current_path(before_);
    lordlock::ForgetHeldLocksForTest();
    ReplacingTextFile::TearDown();
  }

  // The first line of a text file read through the name.
  std::string FirstLine(const std::string& name) {
    rtl::TextFile f;
    rtl::Assign(f, Name(name));
    rtl::Reset(f);
    rtl::String line;
    rtl::Read(f, line);
    rtl::Close(f);
    // The result is asked for once, after all four calls. "(error)" matches neither planted line,
    // so a failed read cannot pass for either directory.
    return rtl::IOResult() == 0 ? std::string(line.view()) : "(error)";
  }

  // The directory renamed away and a link to `other` put in its place.
  void SwapAddon() {
    fs::rename(Path("addon"), Path("addon.away"));
    fs::create_directory_symlink(Path("other"), Path("addon"));
  }

  fs::path before_;
};

TEST_F(HeldDirectory, ANameInItReachesTheDirectoryHeldAfterItsNameIsSwapped) {
  rtl::HoldDirectory(Name("addon/"));
  // The swap must come after the hold: from here the path "addon" leads to `other`, while the
  // directory that was held lives on as "addon.away".
  SwapAddon();
  EXPECT_EQ(FirstLine("addon/KORVELLA.CFG"), "held");
  lordlock::LockFile(Name("addon/KORVELLA.DAT"));
  ASSERT_EQ(WriteLines("addon/KORVELLA.DAT", {"new"}, lordlock::LockStillHeld), 0);
  lordlock::UnLockFile(Name("addon/KORVELLA.DAT"));
  EXPECT_EQ(Contents("addon.away/KORVELLA.DAT"), "new\r\n");
  // Nothing extra at the top level either, such as a lock file left after UnLockFile.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"addon", "addon.away", "other"}));
  std::vector<std::string> other;
  // A lock or data file written through the swapped link would show up in this listing.
  for (const auto& entry : fs::directory_iterator(Path("other"))) other.push_back(entry.path().filename());
  EXPECT_EQ(other, std::vector<std::string>{"KORVELLA.CFG"}) << "nothing where the link leads";
}

TEST_F(HeldDirectory, ANameElsewhereGoesAsNamed) {
  rtl::HoldDirectory(Name("addon/"));
  // A held directory must not capture a name outside it, even though both directories have a file
  // called KORVELLA.CFG.
  EXPECT_EQ(FirstLine("other/KORVELLA.CFG"), "other");
  EXPECT_EQ(FirstLine("addon/KORVELLA.CFG"), "held");
}

TEST_F(HeldDirectory, ADirectoryThatCannotBeOpenedIsNotHeld) {
  if (::geteuid() == 0) GTEST_SKIP() << "a run as root ends there instead";
  rtl::HoldDirectory(Name("nowhere/"));
  // With nothing held, the swap takes effect and the name follows the link.
  SwapAddon();
  EXPECT_EQ(FirstLine("addon/KORVELLA.CFG"), "other") << "names go as they are";
  EXPECT_EQ(fs::current_path(), before_);
}

TEST_F(HeldDirectory, AsRootADirectoryThatCannotBeOpenedEndsTheRun) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: only a run as root ends there";
  try {
    rtl::HoldDirectory(Name("nowhere/"));
    ADD_FAILURE() << "the run went on, and would walk the name again later";
  } catch (const rtl::RunError& error) {
    EXPECT_EQ(error.code(), 3) << "path not found";
  }
  // The failed hold must leave the working directory unchanged, even when it ends the run.
  EXPECT_EQ(fs::current_path(), before_);
}

}  // namespace
