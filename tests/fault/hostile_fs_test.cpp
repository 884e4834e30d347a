// A hostile add-on directory: symbolic links planted where the program
// creates files (the lock files, names a temporary file might have) or at
// KORVELLA.DAT itself, pointing at a file outside or at a name where a
// file would be created. The program never writes through them: the file
// outside keeps its bytes and mode, and no file appears where a dangling
// link points.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/fault/file_bytes.h"
#include "tests/fault/parallel_cases.h"
#include "tests/fault/run_outcome.h"
#include "tests/fault/sample_addon.h"
#include "tests/support/spawn_run.h"
#include "tests/support/addon_dir.h"
#include "tests/support/child_state.h"

namespace {

using faulttool::DatState;
using faulttool::SampleAddon;

const std::string kPrecious = "the sysop's other file\n";
constexpr mode_t kPreciousMode = 0600;

// Names a program might give its temporary or backup file.
const std::vector<std::string> kGuessableNames = {
    "KORVELLA.DAT.tmp", "KORVELLA.TMP", "KORVELLA.$$$", "KORVELLA.BAK", "KORVELLA.DA~",
    "KORVELLA.DAT~",    ".KORVELLA.DAT.swp", ".korvconv.tmp", ".korvconv-.tmp", "KORVELLA.DAT.new"};

struct HostileCase {
  const char* name;
  std::vector<std::string> links;
  bool toExistingFile;  // else every link dangles into the outside directory
  int exitCode;
  DatState dat;
  bool linksStay;  // the planted links are still there, unchanged, afterwards
};

const std::vector<HostileCase>& Cases() {
  static const std::vector<HostileCase> cases = {
      // The rename puts the new file in the link's place.
      {"link_at_the_new_file", {"KORVELLA.DAT"}, true, 0, DatState::New, false},
      {"dangling_link_at_the_new_file", {"KORVELLA.DAT"}, false, 0, DatState::New, false},
      // A lock file that opens is a lock held: waited out, then removed
      // (the link itself, not its target).
      {"link_at_the_read_lock", {"KORVELLA.CFX"}, true, 0, DatState::New, false},
      {"link_at_the_write_lock", {"KORVELLA.DAX"}, true, 0, DatState::New, false},
      // A lock name that never opens would never go away: error 5 at once.
      {"dangling_link_at_the_read_lock", {"KORVELLA.CFX"}, false, 5, DatState::Earlier, true},
      {"dangling_link_at_the_write_lock", {"KORVELLA.DAX"}, false, 5, DatState::Earlier, true},
      {"links_at_guessable_temporary_names", kGuessableNames, true, 0, DatState::New, true},
      {"dangling_links_at_guessable_temporary_names", kGuessableNames, false, 0, DatState::New,
       true},
  };
  return cases;
}

std::string LinkTarget(const std::string& link) {
  char buf[4096];
  const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf);
  return n < 0 ? std::string() : std::string(buf, static_cast<std::size_t>(n));
}

std::vector<std::string> RunHostileCase(const HostileCase& c, const SampleAddon& addon,
                                        const std::string& cwd) {
  std::vector<std::string> problems;
  addon.Lay(true);
  const testsupport::AddonDir outside;
  const std::string precious = outside.File("precious");
  faulttool::WriteFile(precious, kPrecious, kPreciousMode);
  std::vector<std::string> targets;
  for (std::size_t i = 0; i < c.links.size(); ++i) {
    const std::string link = addon.File(c.links[i]);
    ::unlink(link.c_str());  // the earlier KORVELLA.DAT, where the link goes instead
    targets.push_back(c.toExistingFile ? precious : outside.File("created-" + std::to_string(i)));
    if (::symlink(targets.back().c_str(), link.c_str()) != 0) problems.push_back("no symlink");
  }
  const bool earlierDatStands = addon.Has("KORVELLA.DAT") &&
                                LinkTarget(addon.File("KORVELLA.DAT")).empty();

  const testsupport::RunResult run = testsupport::Run(
      testsupport::Command{addon.Program(), {}, cwd, faulttool::kTypedAnswers, {}});
  if (run.exitCode != c.exitCode) problems.push_back("exit code");

  // Nothing written through a link.
  if (faulttool::ReadFile(precious) != kPrecious) problems.push_back("written through a link");
  struct stat st {};
  if (::stat(precious.c_str(), &st) != 0 || (st.st_mode & 07777) != kPreciousMode) {
    problems.push_back("the linked file's mode changed");
  }
  const std::vector<std::string> outsideNow = outside.Entries();
  if (outsideNow != std::vector<std::string>{"precious"}) {
    problems.push_back("a file was created through a dangling link");
  }
  for (std::size_t i = 0; i < c.links.size(); ++i) {
    const bool stands = LinkTarget(addon.File(c.links[i])) == targets[i];
    if (stands != c.linksStay) {
      problems.push_back(c.links[i] + (stands ? " still a link" : " no longer the planted link"));
    }
  }

  const faulttool::DirCheck dir = faulttool::CheckAddonAfterRun(
      addon, earlierDatStands, c.linksStay ? c.links : std::vector<std::string>{});
  problems.insert(problems.end(), dir.problems.begin(), dir.problems.end());
  const DatState expected = c.dat == DatState::Earlier && !earlierDatStands ? DatState::Absent : c.dat;
  if (dir.dat != expected) problems.push_back(std::string("KORVELLA.DAT is ") + DatStateName(dir.dat));
  if (!problems.empty()) problems.push_back(faulttool::Describe(run));
  return problems;
}

TEST(HostileDirectory, PlantedLinksAreNeverWrittenThrough) {
  const std::vector<HostileCase>& cases = Cases();
  const testsupport::AddonDir elsewhere;
  std::vector<std::vector<std::string>> problems(cases.size());
  faulttool::RunCasesInParallel(cases.size(), KORVCONV_BIN, [&](std::size_t i, SampleAddon& addon) {
    problems[i] = RunHostileCase(cases[i], addon, elsewhere.path());
  });
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::string all;
    for (const std::string& p : problems[i]) all += "\n  " + p;
    EXPECT_TRUE(problems[i].empty()) << cases[i].name << ":" << all;
  }
}

// The temporary file's name cannot be known before the run: watched while
// slowed-down runs write it, it is never the same twice.
TEST(HostileDirectory, TemporaryNamesCannotBeGuessed) {
  const SampleAddon addon(KORVCONV_FAULT_BIN);
  const testsupport::AddonDir elsewhere;
  const std::regex shape(R"(\.korvconv-[A-Za-z0-9]{12}\.tmp)");
  std::set<std::string> names;
  constexpr int kRuns = 4;
  for (int run = 0; run < kRuns; ++run) {
    addon.Lay(true);
    testsupport::Started started = testsupport::Start(testsupport::Command{
        addon.Program(), {}, elsewhere.path(), faulttool::kTypedAnswers, {"KORV_WRITE_DELAY_MS=50"}});
    // Looked for as long as the run lasts, however late it gets to the write.
    std::optional<faulttool::TemporarySeen> seen;
    while (!seen && testsupport::StillRunning(started.pid)) {
      seen = addon.FindTemporaryFile();
      if (!seen) ::usleep(250);
    }
    const testsupport::RunResult result = testsupport::Finish(started);
    ASSERT_TRUE(seen) << faulttool::Describe(result);
    EXPECT_TRUE(std::regex_match(seen->name, shape)) << seen->name;
    names.insert(seen->name);
    EXPECT_EQ(result.exitCode, 0) << faulttool::Describe(result);
  }
  EXPECT_EQ(names.size(), static_cast<std::size_t>(kRuns));
}

}  // namespace
