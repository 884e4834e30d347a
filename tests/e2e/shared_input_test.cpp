// A run takes no more of its standard input than the keys it uses, so the
// next reader of the same input gets the rest: a second run in
// `{ korvconv -C a; korvconv -C b; } < answers`, the shell after a burst
// of keys at the terminal.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/support/addon_dir.h"
#include "tests/support/sample_config.h"
#include "tests/support/vterm_pty.h"

namespace {

using testsupport::AddonDir;

struct SharedCase {
  const char* name;
  const char* enter;  // each Enter of the answers
  bool fromFile;      // else a pipe
};

void PrintTo(const SharedCase& c, std::ostream* os) { *os << c.name; }

class SharedInput : public testing::TestWithParam<SharedCase> {};

// Each run takes a handle and a key for the pause; a third reader takes
// what is left.
TEST_P(SharedInput, EachRunTakesOnlyTheKeysItUses) {
  const SharedCase& c = GetParam();
  const std::string enter = c.enter;
  const std::string answers =
      "alpha" + enter + enter + "bravo" + enter + enter + "left over" + enter;
  AddonDir a;
  AddonDir b;
  a.Write("KORVELLA.CFG", testsupport::kSampleCfg);
  b.Write("KORVELLA.CFG", testsupport::kSampleCfg);
  const std::string program = a.InstallProgram();
  const std::string answersFile = b.Write("answers", answers);
  // $0 the program, $1 and $2 the two add-ons, $3 where the rest goes, $4
  // the answers' file when they come from one.
  std::string script = "\"$0\" -C \"$1\" >/dev/null && \"$0\" -C \"$2\" >/dev/null && cat > \"$3\"";
  if (c.fromFile) script = "exec < \"$4\"; " + script;
  const testsupport::RunResult r =
      testsupport::RunPiped("/bin/sh", b.path(), c.fromFile ? "" : answers, {}, 30,
                            {"-c", script, program, a.path(), b.path(), b.File("rest"), answersFile});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(a.Read("KORVELLA.DAT").find("\r\nALPHA\r\n"), std::string::npos) << a.Read("KORVELLA.DAT");
  EXPECT_NE(b.Read("KORVELLA.DAT").find("\r\nBRAVO\r\n"), std::string::npos) << b.Read("KORVELLA.DAT");
  EXPECT_EQ(b.Read("rest"), "left over" + enter);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, SharedInput,
    testing::Values(SharedCase{"file_lf", "\n", true}, SharedCase{"file_cr_lf", "\r\n", true},
                    SharedCase{"file_cr", "\r", true}, SharedCase{"pipe_lf", "\n", false},
                    SharedCase{"pipe_cr_lf", "\r\n", false}, SharedCase{"pipe_cr", "\r", false}),
    [](const testing::TestParamInfo<SharedCase>& row) { return std::string(row.param.name); });

// Keys that come in one burst (a paste, tmux send-keys) beyond the last
// one the run uses stay at the terminal: the shell's next reader gets them,
// as typed, once the run has given the terminal back.
TEST(TerminalInput, WhatFollowsTheLastKeyUsedIsLeftForTheShell) {
  struct Case {
    const char* name;
    const char* atPrompt;
    const char* atPause;  // nullptr: the whole burst at the prompt
  } cases[] = {
      {"a burst at the pause", "sysop\r", " echo hi\r"},
      {"the whole session in one burst", "sysop\r echo hi\r", nullptr},
  };
  for (const Case& c : cases) {
    AddonDir dir;
    dir.Write("KORVELLA.CFG", testsupport::kSampleCfg);
    testsupport::VtermPty term(25, 80);
    ASSERT_TRUE(term.Start({"/bin/sh", "-c", "\"$0\"; dd bs=64 count=1 2>/dev/null > \"$1\"",
                            dir.InstallProgram(), dir.File("left")},
                           dir.path()))
        << c.name;
    ASSERT_TRUE(term.WaitForText("here:")) << c.name;
    term.Send(c.atPrompt);
    if (c.atPause != nullptr) {
      ASSERT_TRUE(term.WaitForText("PAUSE")) << c.name;
      term.Send(c.atPause);
    }
    ASSERT_TRUE(term.WaitExit()) << c.name << ":\n" << term.ScreenText();
    EXPECT_EQ(dir.Read("left"), "echo hi\r") << c.name;
    EXPECT_NE(dir.Read("KORVELLA.DAT").find("\r\nSYSOP\r\n"), std::string::npos) << c.name;
  }
}

}  // namespace
