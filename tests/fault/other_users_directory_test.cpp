// Root converts an add-on directory that another user owns (the BBS
// account, here nobody), as an installed korvconv -C DIR does. That user may
// rename and link whatever stands in it and in the directory above it, and
// does so as the user would: with processes of its own.
//   - While the run waits at the prompt, the directory is renamed away and a
//     link to a root-only directory is put in its place: the run goes on in
//     the directory it opened and writes nothing anywhere else.
//   - Links the user planted, to a root-only file or to anywhere, are not
//     followed: one line names the link and its owner, and nothing is read
//     through them or written. Links root owns are followed as ever, and a
//     run that is not root's follows links as before.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/fault/as_nobody.h"
#include "tests/fault/file_bytes.h"
#include "tests/fault/run_outcome.h"
#include "tests/fault/sample_addon.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/spawn_run.h"

namespace {

namespace fs = std::filesystem;

const std::string kSecret = "root:$6$not-for-the-bbs$:19000:0:99999:7:::\r\n";

std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The layout: a root-only directory and file, the BBS account's home and
// in it the add-on's directory, both the account's; the program in bin/.
class OtherUsersDirectory : public testing::Test {
 protected:
  void SetUp() override {
    if (!faulttool::RunsAsNobodyPossible()) GTEST_SKIP() << "needs root, setpriv and the user nobody";
    nobody_ = *faulttool::NobodyUid();
    root_ = fs::canonical(scratch_.path()).string();
    ::chmod(root_.c_str(), 0755);
    for (const char* dir : {"bin", "rootonly", "bbs", "bbs/korvella"}) fs::create_directory(Path(dir));
    ::chmod(Path("rootonly").c_str(), 0700);
    faulttool::WriteFile(Path("secret"), kSecret, 0600);
    faulttool::WriteFile(Addon("KORVELLA.CFG"), faulttool::SampleCfg());
    faulttool::WriteFile(Addon("censor.dat"), faulttool::SampleCensor());
    for (const char* dir : {"bbs", "bbs/korvella"}) ASSERT_EQ(::chown(Path(dir).c_str(), nobody_, 0), 0);
    program_ = Path("bin/korvconv");
    faulttool::CopyFile(KORVCONV_BIN, program_, 0755);
  }

  std::string Path(const std::string& name) const { return root_ + "/" + name; }
  std::string Addon(const std::string& name) const { return Path("bbs/korvella/" + name); }

  // As the BBS account: a shell command of its own.
  testsupport::RunResult AsTheAccount(const std::string& script) const {
    return testsupport::Run(testsupport::Command{
        "/usr/bin/setpriv",
        {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "/bin/sh", "-c", script},
        root_, "", {}});
  }

  // A link that the account owns.
  void PlantLink(const std::string& target, const std::string& at) const {
    ASSERT_EQ(::symlink(target.c_str(), at.c_str()), 0);
    ASSERT_EQ(::lchown(at.c_str(), nobody_, 0), 0);
  }

  testsupport::ScratchDir scratch_{"owner"};
  std::string root_;
  std::string program_;
  uid_t nobody_ = 0;
};

// Reads the bytes a started run has written to standard output so far.
std::string OutputSoFar(const testsupport::Started& run) {
  std::string text;
  char buf[4096];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(run.outFd, buf, sizeof buf, at);
    if (n <= 0) return text;
    text.append(buf, static_cast<std::size_t>(n));
    at += n;
  }
}

// The program's own directory, or the one named with -C.
struct SwapCase {
  const char* name;
  bool named;
};

class DirectorySwapped : public OtherUsersDirectory, public testing::WithParamInterface<SwapCase> {};

TEST_P(DirectorySwapped, AtThePromptTheRunGoesOnInTheDirectoryItOpened) {
  const SwapCase& c = GetParam();
  std::string program = program_;
  std::vector<std::string> args;
  if (c.named) {
    args = {"-C", Path("bbs/korvella")};
  } else {
    program = Addon("korvconv");
    faulttool::CopyFile(KORVCONV_BIN, program, 0755);
  }
  // The keys come through a FIFO, once the swap is done.
  const std::string keys = Path("keys");
  ASSERT_EQ(::mkfifo(keys.c_str(), 0600), 0);
  const int typing = ::open(keys.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(typing, 0);
  testsupport::Streams streams;
  streams.inputPath = keys;
  testsupport::Started run = testsupport::Start({program, args, root_, "", {}}, streams);
  ASSERT_GT(run.pid, 0);
  const bool prompted = testsupport::AwaitEvent(
      [&] { return OutputSoFar(run).find("Enter your Sysop Handle") != std::string::npos; }, 5);
  const testsupport::RunResult swap =
      prompted ? AsTheAccount("mv bbs/korvella bbs/korvella.away && ln -s " + Path("rootonly") +
                              " bbs/korvella")
               : testsupport::RunResult{};
  const bool typed = ::write(typing, "sysop\n\n", 7) == 7;
  ::close(typing);
  const testsupport::RunResult end = testsupport::Finish(run);
  ASSERT_TRUE(prompted) << faulttool::Describe(end);
  ASSERT_EQ(swap.exitCode, 0) << swap.err;
  ASSERT_TRUE(typed);

  EXPECT_EQ(end.exitCode, 0) << faulttool::Describe(end);
  EXPECT_EQ(end.err, "");
  EXPECT_EQ(Entries(Path("rootonly")), std::vector<std::string>{}) << "written where the link led";
  EXPECT_EQ(faulttool::ReadFile(Path("bbs/korvella.away/KORVELLA.DAT")), faulttool::NewDat());
  std::vector<std::string> expected = {"KORVELLA.CFG", "KORVELLA.DAT", "censor.dat"};
  if (!c.named) expected.push_back("korvconv");
  EXPECT_EQ(Entries(Path("bbs/korvella.away")), expected) << "no lock or temporary file left";
}

INSTANTIATE_TEST_SUITE_P(Directories, DirectorySwapped,
                         testing::Values(SwapCase{"named_with_C", true},
                                         SwapCase{"the_programs_own", false}),
                         [](const testing::TestParamInfo<SwapCase>& p) { return std::string(p.param.name); });

// A link the account planted, as root meets it, or one of root's own.
struct LinkCase {
  const char* name;
  const char* at;       // the link's name below the layout's root
  const char* target;   // below the layout's root
  bool accountsLink;    // else root's own
  bool namedThroughIt;  // -C names the link itself, else the add-on's directory
  int exitCode;
  const char* refused;  // the line's link, "@" for the layout's root; nullptr: none
  const char* lockLeft = nullptr;  // the lock file held when the link was refused
};

const LinkCase kLinks[] = {
    {"configuration", "bbs/korvella/KORVELLA.CFG", "secret", true, false, 5,
     "@/bbs/korvella/KORVELLA.CFG", "@/bbs/korvella/KORVELLA.CFX"},
    {"censor_list", "bbs/korvella/censor.dat", "secret", true, false, 5, "@/bbs/korvella/censor.dat"},
    {"earlier_new_file", "bbs/korvella/KORVELLA.DAT", "secret", true, false, 5,
     "@/bbs/korvella/KORVELLA.DAT", "@/bbs/korvella/KORVELLA.DAX"},
    {"the_directory", "bbs/link", "bbs/korvella", true, true, 3, "@/bbs/link"},
    {"roots_own_link_is_followed", "bbs/korvella/KORVELLA.CFG", "real.cfg", false, false, 0,
     nullptr},
};

class LinkAsRoot : public OtherUsersDirectory, public testing::WithParamInterface<LinkCase> {};

TEST_P(LinkAsRoot, IsFollowedOnlyIfRootOwnsIt) {
  const LinkCase& c = GetParam();
  faulttool::WriteFile(Path("real.cfg"), faulttool::SampleCfg());
  std::error_code none;  // nothing may stand there yet
  fs::remove(Path(c.at), none);
  if (c.accountsLink) {
    PlantLink(Path(c.target), Path(c.at));
  } else {
    ASSERT_EQ(::symlink(Path(c.target).c_str(), Path(c.at).c_str()), 0);
  }
  const std::string dir = Path(c.namedThroughIt ? c.at : "bbs/korvella");
  const testsupport::RunResult run = testsupport::Run(
      testsupport::Command{program_, {"-C", dir}, root_, faulttool::kTypedAnswers, {}});

  EXPECT_EQ(run.exitCode, c.exitCode) << faulttool::Describe(run);
  EXPECT_EQ(run.out.find("not-for-the-bbs"), std::string::npos) << "read through the link";
  EXPECT_EQ(faulttool::ReadFile(Path("secret")), kSecret);
  if (c.refused == nullptr) {
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(faulttool::ReadFile(Addon("KORVELLA.DAT")), faulttool::NewDat());
    return;
  }
  std::string link = c.refused;
  link.replace(0, 1, root_);
  const std::string because =
      ": \"nobody\" owns this symbolic link, and a run as root follows no link another user owns";
  std::string lockLeft;
  if (c.lockLeft != nullptr) {
    lockLeft = std::string("korvconv: ") + c.lockLeft +
               ": the lock file is left behind; the next run takes it over after about 3 seconds\n";
    lockLeft.replace(lockLeft.find('@'), 1, root_);
  }
  EXPECT_EQ(run.err, "korvconv: " + link + because +
                         (c.exitCode == 3 ? std::string("\n") : " (run-time error 5)\n") + lockLeft);
  if (c.exitCode == 5) {
    EXPECT_EQ(faulttool::ViewOf(run.out).runError, 5);
  } else {
    EXPECT_EQ(run.out, "") << "refused before anything is shown";
  }
  struct stat st {};
  ASSERT_EQ(::lstat(Path(c.at).c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays as it was";
  if (std::string(c.at) != "bbs/korvella/KORVELLA.DAT") {
    EXPECT_FALSE(fs::exists(fs::symlink_status(Addon("KORVELLA.DAT"))));
  }
}

INSTANTIATE_TEST_SUITE_P(Links, LinkAsRoot, testing::ValuesIn(kLinks),
                         [](const testing::TestParamInfo<LinkCase>& p) { return std::string(p.param.name); });

// A run that is not root's follows links as it always has, the account's own
// among them.
TEST_F(OtherUsersDirectory, ARunThatIsNotRootsFollowsLinksAsBefore) {
  faulttool::WriteFile(Path("bbs/elsewhere.cfg"), faulttool::SampleCfg());
  ASSERT_EQ(::chown(Path("bbs/elsewhere.cfg").c_str(), nobody_, 0), 0);
  ASSERT_EQ(::unlink(Addon("KORVELLA.CFG").c_str()), 0);
  PlantLink(Path("bbs/elsewhere.cfg"), Addon("KORVELLA.CFG"));
  const testsupport::RunResult run = testsupport::Run(
      testsupport::Command{"/usr/bin/setpriv",
                           {"--reuid=nobody", "--regid=nogroup", "--clear-groups", program_, "-C",
                            Path("bbs/korvella")},
                           "/", faulttool::kTypedAnswers, {}});
  EXPECT_EQ(run.exitCode, 0) << faulttool::Describe(run);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(faulttool::ReadFile(Addon("KORVELLA.DAT")), faulttool::NewDat());
}

}  // namespace
