// Keys typed while the program starts, before it takes raw keys: the
// terminal, still in its cooked mode, has echoed them and turned Enter into
// a line feed. The program reads them as they were typed, so the answer and
// an Enter typed ahead are not lost; a line feed typed at the prompt itself
// stays Ctrl-J, which the line input ignores.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/addon_dir.h"
#include "tests/support/sample_config.h"
#include "tests/support/vterm_pty.h"

namespace {

using testsupport::AddonDir;
using testsupport::VtermPty;

struct TypedAheadCase {
  const char* name;
  const char* ahead;     // typed before the program starts
  const char* atPrompt;  // typed once the prompt shows ("" for nothing)
  bool keyAtPause;       // false: the key for the pause was typed ahead too
  const char* handle;    // the handle KORVELLA.DAT then holds
};

const TypedAheadCase kCases[] = {
    {"the_answer_and_its_enter", "sysop\r", "", true, "SYSOP"},
    {"the_whole_session", "sysop\r\r", "", false, "SYSOP"},
    {"half_the_answer", "sy", "sop\r", true, "SYSOP"},
    {"a_line_feed_at_the_prompt_is_no_enter", "", "sy\nsop\r", true, "SYSOP"},
};

class TypedAhead : public testing::TestWithParam<TypedAheadCase> {};

TEST_P(TypedAhead, IsReadAsTyped) {
  const TypedAheadCase& c = GetParam();
  AddonDir dir;
  dir.Write("KORVELLA.CFG", testsupport::kSampleCfg);
  VtermPty term(25, 80);
  term.TypeAhead(c.ahead);
  ASSERT_TRUE(term.Start({dir.InstallProgram()}, dir.path()));
  // With every key typed ahead the listing may scroll the prompt away
  // before the screen is looked at: then there is nothing to wait for.
  if (*c.atPrompt != '\0') {
    ASSERT_TRUE(term.WaitForText("Enter your Sysop Handle")) << term.ScreenText();
    term.Send(c.atPrompt);
  }
  if (c.keyAtPause) {
    ASSERT_TRUE(term.WaitForText("PAUSE")) << term.ScreenText();
    term.Send(" ");
  }
  ASSERT_TRUE(term.WaitExit()) << "still waiting for a key:\n" << term.ScreenText();
  EXPECT_EQ(term.ExitCode(), 0);
  const std::string dat = dir.Read("KORVELLA.DAT");
  EXPECT_NE(dat.find(std::string("\r\n") + c.handle + "\r\n"), std::string::npos) << dat;
}

INSTANTIATE_TEST_SUITE_P(Keys, TypedAhead, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TypedAheadCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
