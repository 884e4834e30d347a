#include "rtl/progpath.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "rtl/posix/sys.h"
#include "tests/support/spawn_run.h"

namespace {

namespace fs = std::filesystem;
namespace sys = rtl::sys;

// Set in a copy of this test program that runs from a chosen place.
constexpr const char* kChildEnv = "KORV_PROGPATH_EXPECT";

class ProgramPath : public ::testing::Test {
 protected:
  void SetUp() override {
    rtl::ClearProgramPathOverride();
    sys::ClearFaults();
  }
  void TearDown() override {
    rtl::ClearProgramPathOverride();
    sys::ClearFaults();
  }
};

TEST_F(ProgramPath, IsTheRunningExecutable) {
  const std::string expected = fs::read_symlink("/proc/self/exe").string();
  EXPECT_EQ(rtl::ProgramPath().view(), expected.size() <= 255 ? expected : std::string());
}

TEST_F(ProgramPath, EmptyWhenTheSystemGivesNone) {
  sys::InjectFault(sys::Op::ReadLink, 1, ENOENT);
  EXPECT_TRUE(rtl::ProgramPath().empty());
  EXPECT_TRUE(sys::FaultFired());
  // The run keeps the answer: no part of it sees another directory.
  EXPECT_TRUE(rtl::ProgramPath().empty());
  EXPECT_FALSE(rtl::ProgramPathTooLong());
  rtl::ClearProgramPathOverride();
  EXPECT_FALSE(rtl::ProgramPath().empty());
}

TEST_F(ProgramPath, TheSystemIsAskedOnce) {
  const long before = sys::CallCount(sys::Op::ReadLink);
  const std::string first(rtl::ProgramPath().view());
  EXPECT_FALSE(rtl::ProgramPathTooLong());
  EXPECT_EQ(rtl::ProgramPath().view(), first);
  EXPECT_EQ(sys::CallCount(sys::Op::ReadLink) - before, 1);
}

TEST_F(ProgramPath, ATestOverridesIt) {
  rtl::OverrideProgramPath(rtl::String("C:\\BBS\\DOORS\\KORVCONV.EXE"));
  EXPECT_EQ(rtl::ProgramPath().view(), "C:\\BBS\\DOORS\\KORVCONV.EXE");
  rtl::OverrideProgramPath(rtl::String());  // as under DOS 2
  EXPECT_TRUE(rtl::ProgramPath().empty());
  rtl::ClearProgramPathOverride();
  EXPECT_EQ(rtl::ProgramPath().view(), fs::read_symlink("/proc/self/exe").string());
}

// The half of the next test that runs in the copied program.
TEST(ChildOnlyProgramPath, ReportsWhatItSees) {
  const char* expect = std::getenv(kChildEnv);
  if (expect == nullptr) GTEST_SKIP() << "runs only as the copy started by PathOf255AndOf256";
  EXPECT_EQ(rtl::ProgramPath().view(), std::string(expect));
}

// Runs a copy of this program at a path of the given length; true when its
// ProgramPath was `expect`.
bool CopyRunsWith(std::size_t length, bool kept) {
  char base[] = "/tmp/korv-progpath-XXXXXX";
  if (mkdtemp(base) == nullptr) return false;
  std::string dir = base;
  // Directories of at most 200 characters, until the program's name makes up
  // the rest.
  while (dir.size() + 1 + 10 < length) {
    const std::size_t room = length - dir.size() - 1 - 10;
    dir.append(1, '/').append(std::min<std::size_t>(room, 200), 'd');
  }
  fs::create_directories(dir);
  const std::string exe = dir + "/" + std::string(length - dir.size() - 1, 'p');
  // From the file the link names: under qemu-user, /proc/self/exe opens
  // this program, but its size is the emulator's.
  fs::copy_file(fs::read_symlink("/proc/self/exe"), exe);
  fs::permissions(exe, fs::perms::owner_all);
  bool ok = false;
  if (exe.size() == length) {
    const testsupport::RunResult run = testsupport::Run(testsupport::Command{
        exe, {"--gtest_filter=ChildOnlyProgramPath.*", "--gtest_brief=1"}, {}, {},
        {std::string(kChildEnv) + "=" + (kept ? exe : std::string())}});
    ok = run.exitCode == 0;
  }
  std::error_code ignored;
  fs::remove_all(base, ignored);
  return ok;
}

TEST_F(ProgramPath, PathOf255AndOf256) {
  EXPECT_TRUE(CopyRunsWith(255, true));
  EXPECT_TRUE(CopyRunsWith(256, false));  // too long for a string: empty
}

}  // namespace
