// A run that ends through a failed file operation or a signal, in a real
// terminal: the terminal is handed back as it was found (line mode, echo,
// the control keys) with the cursor shown, and the files are as safe as in
// a piped run. Signals come at the prompt, while the new file is written,
// or while the run is stuck writing to a full output.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/fault/run_outcome.h"
#include "tests/fault/sample_addon.h"
#include "tests/support/addon_dir.h"
#include "tests/support/child_state.h"
#include "tests/support/vterm_pty.h"

namespace {

using faulttool::SampleAddon;

// When the signal comes.
enum class Moment {
  InTheWrite,    // once the temporary file stands
  AtThePrompt,   // while the run waits for the handle
  OutputStuck,   // standard output a full FIFO, the keys from the terminal
};

struct TerminalCase {
  const char* name;
  std::string env;
  bool endsBeforeThePrompt;
  int sig;  // 0 for none
  Moment moment;
  int exitCode;  // -1 when the signal ends the run
};

// Failure messages name the case as its test name does.
void PrintTo(const TerminalCase& c, std::ostream* os) { *os << c.name; }

constexpr const char* kSlow = "KORV_WRITE_DELAY_MS=300";

const TerminalCase kCases[] = {
    {"disk_full_in_the_write", "KORV_FAULT=write:2:ENOSPC", false, 0, Moment::InTheWrite, 101},
    {"lock_refused_before_the_prompt", "KORV_FAULT=lockcreate:1:EACCES", true, 0,
     Moment::InTheWrite, 5},
    {"sigterm_in_the_write", kSlow, false, SIGTERM, Moment::InTheWrite, -1},
    {"sighup_in_the_write", kSlow, false, SIGHUP, Moment::InTheWrite, -1},
    {"ctrl_c_in_the_write", kSlow, false, SIGINT, Moment::InTheWrite, 255},
    {"sigxcpu_in_the_write", kSlow, false, SIGXCPU, Moment::InTheWrite, -1},
    {"sigprof_in_the_write", kSlow, false, SIGPROF, Moment::InTheWrite, -1},
    {"sigterm_at_the_prompt", "", false, SIGTERM, Moment::AtThePrompt, -1},
    {"sigquit_at_the_prompt", "", false, SIGQUIT, Moment::AtThePrompt, -1},
    {"sigusr1_at_the_prompt", "", false, SIGUSR1, Moment::AtThePrompt, -1},
    {"sigusr2_at_the_prompt", "", false, SIGUSR2, Moment::AtThePrompt, -1},
    {"sigalrm_at_the_prompt", "", false, SIGALRM, Moment::AtThePrompt, -1},
    {"sigvtalrm_at_the_prompt", "", false, SIGVTALRM, Moment::AtThePrompt, -1},
    {"sigsys_at_the_prompt", "", false, SIGSYS, Moment::AtThePrompt, -1},
    {"sigterm_with_the_output_stuck", "", true, SIGTERM, Moment::OutputStuck, -1},
    {"sighup_with_the_output_stuck", "", true, SIGHUP, Moment::OutputStuck, -1},
};

// The parts of the mode a program changes for raw keys and that a shell
// relies on afterwards.
std::vector<std::string> ModeDifferences(const termios& now, const termios& before) {
  std::vector<std::string> differences;
  if (now.c_iflag != before.c_iflag) differences.push_back("input flags");
  if (now.c_oflag != before.c_oflag) differences.push_back("output flags");
  if (now.c_cflag != before.c_cflag) differences.push_back("control flags");
  if (now.c_lflag != before.c_lflag) differences.push_back("local flags (echo, line mode)");
  for (const int cc : {VINTR, VQUIT, VSUSP, VEOF, VERASE, VMIN, VTIME}) {
    if (now.c_cc[cc] != before.c_cc[cc]) {
      differences.push_back("control character " + std::to_string(cc));
    }
  }
  return differences;
}

bool WaitForTemporaryFile(const SampleAddon& addon, testsupport::VtermPty& term) {
  return term.PumpUntil([&] { return addon.FindTemporaryFile().has_value(); });
}

// A FIFO that the test keeps open for reading and never reads, filled up.
struct FullFifo {
  std::string path;
  int fd = -1;
  explicit FullFifo(const std::string& dir) : path(dir + "/full-output") {
    if (::mkfifo(path.c_str(), 0600) != 0) return;
    fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    const std::string block(4096, '.');
    while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
    }
  }
  ~FullFifo() {
    if (fd >= 0) ::close(fd);
    ::unlink(path.c_str());
  }
  FullFifo(const FullFifo&) = delete;
  FullFifo& operator=(const FullFifo&) = delete;
};

bool WaitForRawMode(testsupport::VtermPty& term) {
  return term.PumpUntil([&] { return !ModeDifferences(term.Mode(), term.InitialMode()).empty(); });
}

class TerminalAfterFailure : public testing::TestWithParam<TerminalCase> {};

TEST_P(TerminalAfterFailure, IsRestoredWithTheCursorShown) {
  const TerminalCase& c = GetParam();
  const SampleAddon addon(KORVCONV_FAULT_BIN);
  addon.Lay(true);
  const testsupport::AddonDir elsewhere;
  const FullFifo full(elsewhere.path());
  // SIGQUIT and SIGSYS dump core by default: not into the test's directory.
  rlimit core{};
  getrlimit(RLIMIT_CORE, &core);
  const rlimit noCore{0, core.rlim_max};
  setrlimit(RLIMIT_CORE, &noCore);
  testsupport::VtermPty term(25, 80);
  if (c.moment == Moment::OutputStuck) {
    ASSERT_GE(full.fd, 0);
    ASSERT_TRUE(term.Start({"/bin/sh", "-c", "exec \"$0\" > \"$1\"", addon.Program(), full.path},
                           elsewhere.path(), {c.env}));
  } else {
    ASSERT_TRUE(term.Start({addon.Program()}, elsewhere.path(), {c.env}));
  }
  setrlimit(RLIMIT_CORE, &core);
  if (!c.endsBeforeThePrompt) {
    ASSERT_TRUE(term.WaitForText("Enter your Sysop Handle")) << term.ScreenText();
    // Else the check of the mode at the end would prove nothing.
    ASSERT_FALSE(ModeDifferences(term.Mode(), term.InitialMode()).empty())
        << "the run reads its keys in the terminal's own mode";
    if (c.moment == Moment::InTheWrite) term.Send("sysop\r");
  }
  if (c.moment == Moment::OutputStuck) {
    ASSERT_TRUE(WaitForRawMode(term)) << "the run never took the keys in raw mode";
    EXPECT_TRUE(term.PumpUntil([&] { return testsupport::StuckOnOutput(term.Pid()); }))
        << "the run never waited for room in the FIFO";
  }
  if (c.sig != 0 && c.moment == Moment::InTheWrite) {
    ASSERT_TRUE(WaitForTemporaryFile(addon, term)) << term.ScreenText();
  }
  if (c.sig != 0) term.Signal(c.sig);
  ASSERT_TRUE(term.WaitExit()) << term.ScreenText();

  if (c.exitCode >= 0) {
    EXPECT_EQ(term.ExitCode(), c.exitCode) << term.ScreenText();
  } else {
    EXPECT_EQ(term.TermSignal(), c.sig) << term.ScreenText();
  }
  for (const std::string& d : ModeDifferences(term.Mode(), term.InitialMode())) {
    ADD_FAILURE() << "terminal not restored: " << d;
  }
  const faulttool::DirCheck dir = faulttool::CheckAddonAfterRun(addon, true);
  EXPECT_EQ(dir.problems, std::vector<std::string>{});
  EXPECT_EQ(dir.dat, faulttool::DatState::Earlier);
  if (c.moment == Moment::OutputStuck) return;  // the screen went to the FIFO
  const std::string& out = term.Output();
  const auto shown = out.rfind("\x1b[?25h");
  const auto hidden = out.rfind("\x1b[?25l");
  EXPECT_NE(shown, std::string::npos) << "the cursor is never shown";
  if (hidden != std::string::npos) {
    EXPECT_GT(shown, hidden) << "the cursor is left hidden";
  }
  // The colours: the last change of attributes the run sent is the reset.
  static const std::regex sgr("\x1b\\[[0-9;]*m");
  std::string lastSgr;
  for (std::sregex_iterator it(out.begin(), out.end(), sgr), end; it != end; ++it) {
    lastSgr = it->str();
  }
  EXPECT_EQ(lastSgr, "\x1b[0m") << "the run's colours are left for the shell";

}

INSTANTIATE_TEST_SUITE_P(Endings, TerminalAfterFailure, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TerminalCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
