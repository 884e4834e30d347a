// Keys, the line input, Ctrl-C and the terminal's restore, with the probe
// running in a pseudo-terminal under libvterm.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"
#include "tests/support/vterm_pty.h"

namespace {

using testsupport::VtermPty;

// Well above the console's Esc timeout (100 ms).
constexpr int kPastTheEscTimeoutMs = 300;

struct Chunk {
  std::string bytes;
  // Let more than the Esc timeout pass before the next chunk: the time
  // passing is the case itself.
  bool waitAfter = false;
  // The next chunk comes only once row 1 shows this: what the chunk alone
  // must have done, were the next one to come however late.
  const char* rowAfter = nullptr;
};

// Types the chunks, each once the one before it has done its part.
void TypeChunks(VtermPty& term, const std::vector<Chunk>& chunks, const std::string& name) {
  for (const Chunk& chunk : chunks) {
    term.Send(chunk.bytes);
    term.PumpIdle(chunk.waitAfter ? kPastTheEscTimeoutMs : 30);
    if (chunk.rowAfter != nullptr) {
      EXPECT_TRUE(term.WaitForRow(1, chunk.rowAfter)) << name << ": " << term.ScreenText();
    }
  }
}

// Runs the key probe, types the chunks and q once it waits for keys, and
// returns the keys shown.
std::string KeysShown(const std::vector<Chunk>& chunks, const std::string& name) {
  VtermPty term(25, 80);
  if (!term.Start({CONSOLE_PROBE, "keys"})) return "no start";
  if (!term.WaitForText("keys?")) return "never waited for keys";
  TypeChunks(term, chunks, name);
  term.Send("q");
  if (!term.WaitExit()) return "no exit";
  std::string shown = term.RowText(1);
  const std::string quit = "71";
  return shown.size() >= quit.size() ? shown.substr(0, shown.size() - quit.size()) : shown;
}

TEST(TerminalKeys, ArriveAsDosKeys) {
  struct Case {
    const char* name;
    std::vector<Chunk> chunks;
    const char* shown;
  } cases[] = {
      {"letters and Enter", {{"a\r"}}, "61 0D "},
      {"Up, F5, Ctrl-Left", {{"\x1b[A\x1b[15~\x1b[1;5D"}}, "00 48 00 3F 00 73 "},
      {"Linux console F1", {{"\x1b[[A"}}, "00 3B "},
      {"typed UTF-8", {{"é░"}}, "82 B0 "},
      {"a character the code page lacks", {{"€x"}}, "78 "},
      {"quit, suspend and flow control are plain keys", {{"\x1c\x1a\x13\x11"}}, "1C 1A 13 11 "},
      {"Backspace", {{"\x7f"}}, "7F "},
      {"a lone Esc after the timeout", {{"\x1b", true, "1B"}}, "1B "},
      {"Esc and a letter is Alt", {{"\x1bx"}}, "00 2D "},
      {"a sequence split over a slow link", {{"\x1b[1;", true}, {"5A"}}, "00 8D "},
      {"an unknown sequence is consumed whole", {{"\x1b[200;1;2x"}, {"b"}}, "62 "},
  };
  for (const Case& c : cases) EXPECT_EQ(KeysShown(c.chunks, c.name), c.shown) << c.name;
}

TEST(TerminalLineInput, EditsAndEchoes) {
  struct Case {
    const char* name;
    std::vector<Chunk> chunks;
    const char* row1;
    const char* row2;
  } cases[] = {
      {"plain answer", {{"sysop\r"}}, "Name: sysop", "[sysop]"},
      {"Backspace 0x7F and Ctrl-S", {{"abcd\x7f\x13x\r"}}, "Name: abx", "[abx]"},
      {"Esc erases the line",
       {{"abc", false, "Name: abc"}, {"\x1b", true, "Name:"}, {"de\r"}},
       "Name: de",
       "[de]"},
      {"Ctrl-F brings it back", {{"abc\x01\x06\r"}}, "Name: abc", "[abc]"},
      {"cursor keys are ignored", {{"a\x1b[Db\r"}}, "Name: ab", "[ab]"},
      {"typed UTF-8", {{"Jürgen\r"}}, "Name: Jürgen", "[Jürgen]"},
  };
  for (const Case& c : cases) {
    VtermPty term(25, 80);
    ASSERT_TRUE(term.Start({CONSOLE_PROBE, "line"}));
    ASSERT_TRUE(term.WaitForText("Name:")) << c.name;
    TypeChunks(term, c.chunks, c.name);
    ASSERT_TRUE(term.WaitExit()) << c.name;
    EXPECT_EQ(term.ExitCode(), 0) << c.name;
    EXPECT_EQ(term.RowText(1), c.row1) << c.name;
    EXPECT_EQ(term.RowText(2), c.row2) << c.name;
  }
}

// The parts of the terminal's mode the console changes.
void ExpectModeRestored(const VtermPty& term, const std::string& name) {
  const struct termios now = term.Mode();
  const struct termios& before = term.InitialMode();
  EXPECT_EQ(now.c_lflag, before.c_lflag) << name;
  EXPECT_EQ(now.c_iflag, before.c_iflag) << name;
  EXPECT_EQ(now.c_oflag, before.c_oflag) << name;
  EXPECT_EQ(now.c_cc[VQUIT], before.c_cc[VQUIT]) << name;
  EXPECT_EQ(now.c_cc[VSUSP], before.c_cc[VSUSP]) << name;
  EXPECT_EQ(now.c_cc[VMIN], before.c_cc[VMIN]) << name;
  // Attributes reset and the cursor visible, after everything the run drew.
  const std::string& out = term.Output();
  const auto reset = out.rfind("\x1b[0m\x1b[?25h");
  EXPECT_NE(reset, std::string::npos) << name;
  if (reset != std::string::npos) {
    EXPECT_EQ(out.find("\x1b[", reset + 9), std::string::npos) << name << ": drawn after the reset";
  }
}

TEST(TerminalExit, EveryWayOutGivesTheTerminalBack) {
  struct Case {
    const char* name;
    const char* scenario;
    const char* keys;   // typed once the probe shows its text, then Ctrl-C if ctrlC
    bool ctrlC;
    int signal;         // sent instead, when not 0
    int exitCode;       // -1: ended by the signal
    const char* shown;  // row 1 afterwards
  } cases[] = {
      {"normal end", "wait", "k", false, 0, 0, "waitingafter"},
      {"Ctrl-C at ReadKey", "wait", "", true, 0, 255, "waiting^C"},
      {"Ctrl-C at the line input", "line", "ab", true, 0, 255, "Name: ab^C"},
      {"Halt(1)", "exit1", nullptr, false, 0, 1, "ending"},
      {"run-time error", "runerror", nullptr, false, 0, 5, "endingRuntime error 005 at"},
      {"unknown exception", "throw", nullptr, false, 0, 217, "endingRuntime error 217 at"},
      {"SIGTERM", "wait", nullptr, false, SIGTERM, -1, "waiting"},
      {"SIGHUP", "wait", nullptr, false, SIGHUP, -1, "waiting"},
  };
  for (const Case& c : cases) {
    VtermPty term(25, 80);
    ASSERT_TRUE(term.Start({CONSOLE_PROBE, c.scenario}));
    const bool waits = c.keys != nullptr || c.signal != 0;
    if (waits) {
      ASSERT_TRUE(term.WaitForText(c.scenario == std::string("line") ? "Name:" : "waiting")) << c.name;
      if (c.signal != 0) {
        term.Signal(c.signal);
      } else {
        term.Send(c.keys);
        if (c.ctrlC) {
          // Ctrl-C only once the keys before it are shown: the driver turns
          // it into the signal the moment it comes, ahead of any key still
          // unread, and the run then drops those.
          const std::string shown(c.shown);
          ASSERT_TRUE(term.WaitForText(shown.substr(0, shown.find("^C")))) << c.name;
          term.Send("\x03");
        }
      }
    }
    ASSERT_TRUE(term.WaitExit()) << c.name;
    if (c.exitCode >= 0) {
      EXPECT_EQ(term.ExitCode(), c.exitCode) << c.name;
    } else {
      EXPECT_EQ(term.TermSignal(), c.signal) << c.name;
    }
    EXPECT_EQ(term.RowText(1).substr(0, std::string(c.shown).size()), c.shown) << c.name;
    if (c.exitCode == 255) {
      EXPECT_EQ(term.CursorRow(), 2) << c.name << ": a line end after ^C";
      EXPECT_EQ(term.CursorColumn(), 1) << c.name;
    }
    ExpectModeRestored(term, c.name);
  }
}

TEST(TerminalSize, TheWindowIsTheTerminalsOwnSize) {
  VtermPty term(50, 132);
  ASSERT_TRUE(term.Start({CONSOLE_PROBE, "line"}));
  ASSERT_TRUE(term.WaitForText("Name:"));
  term.Send(std::string(140, 'w') + "\r");
  ASSERT_TRUE(term.WaitExit());
  // 126 characters fill the 132-column row after the prompt of 6; the last
  // one wraps the cursor at once, so Enter leaves row 2 empty.
  EXPECT_EQ(term.RowText(1), "Name: " + std::string(126, 'w'));
  EXPECT_EQ(term.RowText(2), "");
  EXPECT_EQ(term.RowText(3), "[" + std::string(126, 'w') + "]");
}

}  // namespace

namespace {

// Keys from a pipe while the screen is a terminal: what the sysop types at
// the terminal must not echo over the screen, and the mode comes back. The
// piped key comes only once the terminal's driver has taken the typed ones.
TEST(TerminalPipedKeys, TypingAtTheTerminalDoesNotWriteOverTheScreen) {
  testsupport::ScratchDir dir("piped-keys");
  const std::string go = dir.File("go");
  VtermPty term(25, 80);
  const std::string command = "(while [ ! -e '" + go + "' ]; do sleep 0.01; done; echo k) | " +
                              CONSOLE_PROBE + " wait";
  ASSERT_TRUE(term.Start({"sh", "-c", command}));
  ASSERT_TRUE(term.WaitForText("waiting"));
  term.Send("xyz");
  EXPECT_TRUE(term.WaitForUnreadKeys(3));
  dir.Write("go");
  ASSERT_TRUE(term.WaitExit());
  EXPECT_EQ(term.ExitCode(), 0);
  EXPECT_EQ(term.RowText(1), "waitingafter");
  ExpectModeRestored(term, "piped keys");
}

}  // namespace
