// The start-up's question to the terminal (does it show UTF-8?), with the
// probe in a pseudo-terminal under libvterm: asked only where the terminal
// can answer, nothing of it left on the screen, the keys typed while the
// answer is awaited kept, and an answer that comes too late never a key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/vterm_pty.h"

namespace {

using testsupport::VtermPty;
using Reports = VtermPty::CursorReports;

constexpr char kQuestionAsked[] = "\x1b[6n";

TEST(TerminalQuestion, IsAskedOnlyWhereTheTerminalCanAnswer) {
  struct Case {
    const char* name;
    std::vector<std::string> command;
    std::vector<std::string> env;
    bool asked;
  } cases[] = {
      {"keys and screen at one terminal", {CONSOLE_PROBE, "wait"}, {}, true},
      {"the BBS type without an entry", {CONSOLE_PROBE, "wait"}, {"TERM=syncterm"}, true},
      {"an entry without the report", {CONSOLE_PROBE, "wait"}, {"TERM=pcansi"}, false},
      {"the plain rows", {CONSOLE_PROBE, "wait"}, {"TERM=dumb"}, false},
      {"keys from a pipe", {"sh", "-c", std::string("echo k | ") + CONSOLE_PROBE + " wait"}, {}, false},
  };
  for (const Case& c : cases) {
    VtermPty term(25, 80);
    ASSERT_TRUE(term.Start(c.command, {}, c.env)) << c.name;
    ASSERT_TRUE(term.WaitForText("waiting")) << c.name;
    term.Send("k");
    ASSERT_TRUE(term.WaitExit()) << c.name;
    EXPECT_EQ(term.ExitCode(), 0) << c.name;
    EXPECT_EQ(term.Output().find(kQuestionAsked) != std::string::npos, c.asked) << c.name;
    EXPECT_EQ(term.CursorReportsAsked(), c.asked ? 1 : 0) << c.name;
  }
}

// The probe's "wait" writes on the first row without clearing the screen:
// the question's character on row 2 is painted over all the same, answered
// or not, and the cursor stands after the text.
TEST(TerminalQuestion, LeavesNothingOnTheScreen) {
  struct Case {
    const char* name;
    bool codePage437;
    Reports reports;
  } cases[] = {
      {"a UTF-8 terminal", false, Reports::Answered},
      {"a code page 437 terminal", true, Reports::Answered},
      {"a terminal that never answers", false, Reports::Unanswered},
  };
  for (const Case& c : cases) {
    VtermPty term(25, 80);
    term.SetCodePage437(c.codePage437);
    term.SetCursorReports(c.reports);
    ASSERT_TRUE(term.Start({CONSOLE_PROBE, "wait"})) << c.name;
    ASSERT_TRUE(term.WaitForText("waiting")) << c.name;
    term.Send("k");
    ASSERT_TRUE(term.WaitExit()) << c.name;
    EXPECT_EQ(term.ScreenText(), "waitingafter\n" + std::string(24, '\n')) << c.name;
    EXPECT_EQ(term.CursorRow(), 1) << c.name;
    EXPECT_EQ(term.CursorColumn(), 13) << c.name;
  }
}

// Keys typed before the answer comes are keys all the same, in order, and
// read in the set the answer then decides (an é of UTF-8 is 0x82).
TEST(TerminalQuestion, KeysTypedWhileTheAnswerIsAwaitedAreKept) {
  VtermPty term(25, 80);
  term.SetCursorReports(Reports::Held);
  ASSERT_TRUE(term.Start({CONSOLE_PROBE, "keys"}));
  ASSERT_TRUE(term.WaitForOutput(kQuestionAsked));
  term.Send("a\x1b[A\xC3\xA9");
  term.ReleaseHeldReports();
  term.Send("q");
  ASSERT_TRUE(term.WaitExit());
  EXPECT_EQ(term.RowText(1), "61 00 48 82 71");
}

// An answer that comes after the start-up stopped waiting (the program
// shows its screen only then) is taken for what it is, at the prompt and
// at a key wait alike.
TEST(TerminalQuestion, AnAnswerThatComesTooLateIsNoKey) {
  struct Case {
    const char* scenario;
    const char* ready;  // shown once the start-up gave up waiting
    const char* keys;
    const char* row1;
  } cases[] = {
      {"line", "Name:", "x\r", "Name: x"},
      {"keys", "", "aq", "61 71"},
  };
  for (const Case& c : cases) {
    VtermPty term(25, 80);
    term.SetCursorReports(Reports::Held);
    ASSERT_TRUE(term.Start({CONSOLE_PROBE, c.scenario})) << c.scenario;
    ASSERT_TRUE(term.WaitForOutput(kQuestionAsked)) << c.scenario;
    // The keys probe clears the screen when it starts: its erase is the sign.
    ASSERT_TRUE(*c.ready != '\0' ? term.WaitForText(c.ready) : term.WaitForOutput("\x1b[2J")) << c.scenario;
    term.ReleaseHeldReports();
    term.Send(c.keys);
    ASSERT_TRUE(term.WaitExit()) << c.scenario;
    EXPECT_EQ(term.RowText(1), c.row1) << c.scenario;
  }
}

}  // namespace
