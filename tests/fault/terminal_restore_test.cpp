// A run that ends through a failed file operation or a signal, in a real
// terminal: the terminal is handed back as it was found (line mode, echo,
// the control keys) with the cursor shown, and the files are as safe as in
// a piped run.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/fault/run_outcome.h"
#include "tests/fault/sample_addon.h"
#include "tests/support/addon_dir.h"
#include "tests/support/vterm_pty.h"

namespace {

using faulttool::SampleAddon;

struct TerminalCase {
  const char* name;
  std::string env;
  bool endsBeforeThePrompt;
  int sig;       // sent once the temporary file stands; 0 for none
  int exitCode;  // -1 when the signal ends the run
};

// Failure messages name the case as its test name does.
void PrintTo(const TerminalCase& c, std::ostream* os) { *os << c.name; }

const TerminalCase kCases[] = {
    {"disk_full_in_the_write", "KORV_FAULT=write:2:ENOSPC", false, 0, 101},
    {"lock_refused_before_the_prompt", "KORV_FAULT=lockcreate:1:EACCES", true, 0, 5},
    {"sigterm_in_the_write", "KORV_WRITE_DELAY_MS=300", false, SIGTERM, -1},
    {"sighup_in_the_write", "KORV_WRITE_DELAY_MS=300", false, SIGHUP, -1},
    {"ctrl_c_in_the_write", "KORV_WRITE_DELAY_MS=300", false, SIGINT, 255},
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
  for (int i = 0; i < 500; ++i) {
    if (addon.FindTemporaryFile()) return true;
    term.PumpIdle(1, 20);
  }
  return false;
}

class TerminalAfterFailure : public testing::TestWithParam<TerminalCase> {};

TEST_P(TerminalAfterFailure, IsRestoredWithTheCursorShown) {
  const TerminalCase& c = GetParam();
  const SampleAddon addon(KORVCONV_FAULT_BIN);
  addon.Lay(true);
  const testsupport::AddonDir elsewhere;
  testsupport::VtermPty term(25, 80);
  ASSERT_TRUE(term.Start({addon.Program()}, elsewhere.path(), {c.env}));
  if (!c.endsBeforeThePrompt) {
    ASSERT_TRUE(term.WaitForText("Enter your Sysop Handle")) << term.ScreenText();
    // Else the check of the mode at the end would prove nothing.
    ASSERT_FALSE(ModeDifferences(term.Mode(), term.InitialMode()).empty())
        << "the run reads its keys in the terminal's own mode";
    term.Send("sysop\r");
  }
  if (c.sig != 0) {
    ASSERT_TRUE(WaitForTemporaryFile(addon, term)) << term.ScreenText();
    term.Signal(c.sig);
  }
  ASSERT_TRUE(term.WaitExit()) << term.ScreenText();

  if (c.exitCode >= 0) {
    EXPECT_EQ(term.ExitCode(), c.exitCode) << term.ScreenText();
  } else {
    EXPECT_EQ(term.TermSignal(), c.sig) << term.ScreenText();
  }
  for (const std::string& d : ModeDifferences(term.Mode(), term.InitialMode())) {
    ADD_FAILURE() << "terminal not restored: " << d;
  }
  const std::string& out = term.Output();
  const auto shown = out.rfind("\x1b[?25h");
  const auto hidden = out.rfind("\x1b[?25l");
  EXPECT_NE(shown, std::string::npos) << "the cursor is never shown";
  if (hidden != std::string::npos) {
    EXPECT_GT(shown, hidden) << "the cursor is left hidden";
  }

  const faulttool::DirCheck dir = faulttool::CheckAddonAfterRun(addon, true);
  EXPECT_EQ(dir.problems, std::vector<std::string>{});
  EXPECT_EQ(dir.dat, faulttool::DatState::Earlier);
}

INSTANTIATE_TEST_SUITE_P(Endings, TerminalAfterFailure, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TerminalCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
