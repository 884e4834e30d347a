// Runs started the way a careless script or a stuck pipeline starts them:
// standard input closed or a directory, standard output closed or a full
// pipe nobody reads, few descriptors, a lock to wait for. Each ends, with the
// files as safe as in any failure, and never in a false success.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "tests/fault/run_outcome.h"
#include "tests/fault/fault_setting.h"
#include "tests/fault/sample_addon.h"
#include "tests/support/child_state.h"
#include "tests/support/spawn_run.h"
#include "tests/support/addon_dir.h"

namespace {

using faulttool::DatState;
using faulttool::SampleAddon;

enum class Input { Typed, Closed, Directory };
enum class Output { Captured, Closed, FullPipe };
// Whose run the case is: root walks to its directory by descriptors, which
// takes one more than a run of another user.
enum class Who { Anyone, NotRoot, Root };

struct StreamCase {
  const char* name;
  Who who;
  Input input;
  Output output;
  int descriptorLimit;  // 0: the test's own
  bool lockHeld;        // KORVELLA.CFX stands, removed once the run waits for it
  int sig;              // sent once the run is stuck on its full output; 0 for none
  int exitCode;         // -1 when the signal ends the run
  DatState dat;
  std::string handle;   // of the new file, when one is written
  std::string why;      // the first line of standard error, "@" the add-on directory
};

const StreamCase kCases[] = {
    // End of input is Enter: the handle stays empty.
    {"input_closed", Who::Anyone, Input::Closed, Output::Captured, 0, false, 0, 0, DatState::New, "", ""},
    // The directory watch must not become the keyboard.
    {"input_closed_while_a_lock_is_waited_for", Who::Anyone, Input::Closed, Output::Captured, 0, true, 0, 0,
     DatState::New, "", ""},
    {"keys_from_a_directory", Who::Anyone, Input::Directory, Output::Captured, 0, false, 0, 5, DatState::Earlier,
     "", "korvconv: standard input: access denied (run-time error 5)"},
    {"output_closed", Who::Anyone, Input::Typed, Output::Closed, 0, false, 0, 6, DatState::Earlier, "", "korvconv: standard output: invalid file handle (run-time error 6)"},
    {"four_descriptors", Who::NotRoot, Input::Typed, Output::Captured, 4, false, 0, 0, DatState::New, "sysop", ""},
    {"four_descriptors_as_root", Who::Root, Input::Typed, Output::Captured, 4, false, 0, 4, DatState::Earlier, "",
     "korvconv: @/: too many open files (run-time error 4)"},
    {"five_descriptors", Who::Anyone, Input::Typed, Output::Captured, 5, false, 0, 0, DatState::New, "sysop", ""},
    // The place in the lock queue and the watch take the descriptors; the
    // lock file would need one more.
    {"five_descriptors_while_a_lock_is_waited_for", Who::Anyone, Input::Typed, Output::Captured, 5, true, 0, 4,
     DatState::Earlier, "", "korvconv: @/KORVELLA.CFX: too many open files (run-time error 4)"},
    {"six_descriptors_while_a_lock_is_waited_for", Who::Anyone, Input::Typed, Output::Captured, 6, true, 0, 0,
     DatState::New, "sysop", ""},
    {"sigterm_with_the_output_full", Who::Anyone, Input::Typed, Output::FullPipe, 0, false, SIGTERM, -1,
     DatState::Earlier, "", ""},
    {"sigquit_with_the_output_full", Who::Anyone, Input::Typed, Output::FullPipe, 0, false, SIGQUIT, -1,
     DatState::Earlier, "", ""},
    {"ctrl_c_with_the_output_full", Who::Anyone, Input::Typed, Output::FullPipe, 0, false, SIGINT, 255,
     DatState::Earlier, "", ""},
};

// A pipe whose reading end the test holds and never reads, filled up.
struct FullPipe {
  int read = -1;
  int write = -1;
  FullPipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    read = fds[0];
    write = fds[1];
    const int flags = ::fcntl(write, F_GETFL);
    ::fcntl(write, F_SETFL, flags | O_NONBLOCK);
    const std::string block(4096, '.');
    while (::write(write, block.data(), block.size()) > 0) {
    }
    ::fcntl(write, F_SETFL, flags);
  }
  ~FullPipe() {
    if (read >= 0) ::close(read);
    if (write >= 0) ::close(write);
  }
  FullPipe(const FullPipe&) = delete;
  FullPipe& operator=(const FullPipe&) = delete;
};

class StandardStreams : public testing::TestWithParam<StreamCase> {};

TEST_P(StandardStreams, EndWithTheFilesSafeAndNoFalseSuccess) {
  const StreamCase& c = GetParam();
  if (c.who != Who::Anyone && (c.who == Who::Root) != (::geteuid() == 0)) {
    GTEST_SKIP() << (c.who == Who::Root ? "needs root" : "a run as root needs one more descriptor");
  }
#if defined(__SANITIZE_ADDRESS__)
  if (c.descriptorLimit > 0 && c.exitCode > 1) {
    GTEST_SKIP() << "the sanitizers' run-time needs a descriptor to check a thrown error";
  }
#endif
  const SampleAddon addon(KORVCONV_FAULT_BIN);
  addon.Lay(true);
  if (c.lockHeld) {
    std::ofstream(addon.File("KORVELLA.CFX"));
  }
  const testsupport::AddonDir elsewhere;
  const FullPipe full;
  testsupport::Command command{addon.Program(), {}, elsewhere.path(), faulttool::kTypedAnswers, {}};
  if (c.descriptorLimit > 0) {
    command.args = {"--nofile=" + std::to_string(c.descriptorLimit), addon.Program()};
    command.program = "/usr/bin/prlimit";
  }
  testsupport::Streams streams;
  streams.inputClosed = c.input == Input::Closed;
  if (c.input == Input::Directory) streams.inputPath = elsewhere.path();
  streams.outputClosed = c.output == Output::Closed;
  if (c.output == Output::FullPipe) streams.outputFd = full.write;

  testsupport::Started started = testsupport::Start(command, streams);
  ASSERT_GT(started.pid, 0);
  if (c.lockHeld) {
    EXPECT_TRUE(testsupport::AwaitEvent([&] { return testsupport::WatchingALock(started.pid); }))
        << "the run never waited";
    std::remove(addon.File("KORVELLA.CFX").c_str());
  }
  if (c.sig != 0) {
    ASSERT_TRUE(testsupport::AwaitEvent([&] { return testsupport::StuckOnOutput(started.pid); }));
    ::kill(started.pid, c.sig);
  }
  const auto signalled = std::chrono::steady_clock::now();
  const testsupport::RunResult run = testsupport::Finish(started);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();

  if (c.exitCode >= 0) {
    EXPECT_EQ(run.exitCode, c.exitCode) << faulttool::Describe(run);
  } else {
    EXPECT_EQ(run.signal, c.sig) << faulttool::Describe(run);
  }
  if (c.sig != 0) {
    EXPECT_LT(seconds, 5.0) << "the signal did not end the stuck run at once";
  }
  if (c.output == Output::Captured) {
    const faulttool::ScreenView view = faulttool::ViewOf(run.out);
    EXPECT_EQ(view.verified, c.exitCode == 0) << run.out;
    EXPECT_EQ(view.runError.has_value(), c.exitCode > 1) << run.out;
  }
  // Before the call report of the fault build, standard error says why a
  // run-time error ended the run, and nothing else.
  std::string why = c.why;
  if (const std::size_t at = why.find('@'); at != std::string::npos) why.replace(at, 1, addon.path());
  const std::size_t report = run.err.find(faulttool::kReportPrefix);
  std::string before = run.err.substr(0, report);
  if (!before.empty() && before.back() == '\n') before.pop_back();
  EXPECT_EQ(before, why);
  const faulttool::DirCheck dir =
      faulttool::CheckAddonAfterRun(addon, true, {}, faulttool::NewDatWithHandle(c.handle));
  EXPECT_EQ(dir.problems, std::vector<std::string>{});
  EXPECT_EQ(dir.dat, c.dat) << faulttool::DatStateName(dir.dat);
  if (c.exitCode == 0) {
    EXPECT_FALSE(dir.cfxLeft) << "KORVELLA.CFX left after a conversion";
    EXPECT_FALSE(dir.daxLeft) << "KORVELLA.DAX left after a conversion";
  }
}

INSTANTIATE_TEST_SUITE_P(Starts, StandardStreams, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<StreamCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
