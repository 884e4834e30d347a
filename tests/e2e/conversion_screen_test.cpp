// A whole conversion as the sysop sees it: the real program in an 80x25
// pseudo-terminal under a terminal emulator.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/addon_dir.h"
#include "tests/support/sample_config.h"
#include "tests/support/vterm_pty.h"

namespace {

using testsupport::AddonDir;
using testsupport::kSampleCfg;
using testsupport::VtermPty;

// Drives the program through an emulated 25 by 80 terminal and checks text, colours, cursor and
// terminal mode. Tests wait for a known text before they send keys, so that each key meets the
// question it is meant for, and wait for the exit before they read the exit code and files. The
// fixture brings the program to the handle prompt; two tests that stand apart do this themselves.
// Colours are palette numbers, a light one being its dark one plus 8, as cyan 3 and light cyan 11.
// Rows and columns count from 1.
constexpr int kCyan = 3, kLightCyan = 11, kLightMagenta = 13, kYellow = 14, kWhite = 15,
              kLightGreen = 10;

// The colour of the cell where `text` starts on `row`; -2 when not found.
int ColourAt(const VtermPty& term, int row, const std::string& text) {
  // The position found is a byte offset used as a column, which holds only while everything before
  // the text takes one byte per column.
  const std::string line = term.RowText(row);
  const auto at = line.find(text);
  if (at == std::string::npos) return -2;
  return term.CellAt(row, static_cast<int>(at) + 1).fg;
}

// Gives the topmost row that holds the text, or 0, which is no valid row, when there is none.
int RowOf(const VtermPty& term, const std::string& text) {
  for (int row = 1; row <= term.Rows(); ++row) {
    if (term.RowText(row).find(text) != std::string::npos) return row;
  }
  return 0;
}

// Compares the input, output and local flags, where echo and line editing are switched, and the
// two control characters VMIN and VINTR. The other members of the structure are not looked at.
bool SameMode(const struct termios& a, const struct termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VINTR] == b.c_cc[VINTR];
}

class ConversionOnScreen : public testing::Test {
 protected:
  // The configuration must exist before the start, as the program reads it before the prompt
  // appears. A failed assertion here keeps the test's body from running.
  void SetUp() override {
    dir_.Write("KORVELLA.CFG", kSampleCfg);
    ASSERT_TRUE(term_.Start({dir_.InstallProgram()}, dir_.path()));
    ASSERT_TRUE(term_.WaitForText("Enter your Sysop Handle")) << term_.ScreenText();
  }

  // Declared before the terminal and so destroyed after it: the directory outlives the terminal
  // that uses it.
  AddonDir dir_;
  VtermPty term_{25, 80};
};

TEST_F(ConversionOnScreen, BannerPromptPauseAndListingInTheirColours) {
  EXPECT_EQ(term_.RowText(2), "  Running Korvella v3.40 to v4.00 Config Conversion Utility.");
  EXPECT_EQ(ColourAt(term_, 2, "Running"), kLightCyan);
  EXPECT_EQ(term_.RowText(3), "  KORVCONV.EXE v1.00:  Release Date:  December 02nd, 2006.");
  EXPECT_EQ(ColourAt(term_, 3, "KORVCONV.EXE"), kYellow);
  EXPECT_EQ(ColourAt(term_, 3, "v1.00"), kWhite);
  EXPECT_EQ(ColourAt(term_, 3, "Release"), kLightCyan);
  EXPECT_EQ(ColourAt(term_, 5, "KORVELLA.CFG"), kLightGreen);
  EXPECT_EQ(term_.RowText(9), "     Looking in directory:  " + dir_.path() + "/");
  EXPECT_EQ(term_.RowText(10), "     Searching for file:    " + dir_.path() + "/KORVELLA.CFG");
  EXPECT_EQ(term_.RowText(18), "  Enter your Sysop Handle in LORD here:");
  EXPECT_EQ(term_.CursorRow(), 18);
  // The prompt has 39 characters and two blanks, so the answer starts in column 42. The row's text
  // above ends at the colon because trailing blanks are dropped.
  EXPECT_EQ(term_.CursorColumn(), 42);
  EXPECT_FALSE(dir_.Has("KORVELLA.CFX")) << "no lock is held while the program waits for a key";

  term_.Send("sysop\r");
  ASSERT_TRUE(term_.WaitForText("PAUSE")) << term_.ScreenText();
  EXPECT_EQ(term_.RowText(18), "  Enter your Sysop Handle in LORD here:  sysop");
  EXPECT_EQ(ColourAt(term_, 18, "sysop"), kLightMagenta);
  EXPECT_EQ(term_.RowText(20), "    Verified creation of your new KORVELLA.DAT file.");
  EXPECT_EQ(term_.RowText(21), std::string(32, ' ') + "[ PAUSE ]");
  // The 32 blanks put the opening bracket in column 33, the P in 35 and the closing bracket in 41;
  // only the word between the brackets is light.
  EXPECT_EQ(term_.CellAt(21, 33).fg, kCyan);
  EXPECT_EQ(term_.CellAt(21, 35).fg, kLightCyan);
  EXPECT_EQ(term_.CellAt(21, 41).fg, kCyan);
  EXPECT_EQ(term_.CursorColumn(), 42);

  term_.Send("\x1b[A");  // a key without a character ends the pause too
  ASSERT_TRUE(term_.WaitExit()) << term_.ScreenText();
  EXPECT_EQ(term_.ExitCode(), 0);
  // 44 lines in all on a 25-row screen: the first 19 have scrolled away.
  EXPECT_EQ(term_.RowText(1), "    Verified creation of your new KORVELLA.DAT file.");
  EXPECT_EQ(term_.RowText(4), "  FINISHED KORVELLA.CFG to KORVELLA.DAT conversion process.");
  EXPECT_EQ(term_.RowText(9), "  Your Sysop Handle:     SYSOP");
  EXPECT_EQ(term_.RowText(18), "  Vault Gold:            1,234,567 Gold.");
  EXPECT_EQ(ColourAt(term_, 18, "1,234,567"), kLightMagenta);
  EXPECT_EQ(ColourAt(term_, 18, "Gold."), kWhite);
  EXPECT_EQ(term_.RowText(19), "  Invested Gold:         125,000 Gold.");
  EXPECT_EQ(ColourAt(term_, 19, "125,000"), kYellow);
  EXPECT_EQ(RowOf(term_, " KORVCONV.EXE v1.00: "), 23);
  EXPECT_EQ(term_.RowText(24), "");
  // The 43 finished lines leave the cursor on an empty 44th, and 44 - 19 = 25.
  EXPECT_EQ(term_.CursorRow(), 25);
  EXPECT_EQ(term_.CursorColumn(), 1);
  EXPECT_TRUE(SameMode(term_.Mode(), term_.InitialMode())) << "terminal mode not restored";
  EXPECT_EQ(dir_.Entries(), (std::vector<std::string>{"KORVELLA.CFG", "KORVELLA.DAT", "korvconv"}));
}

TEST_F(ConversionOnScreen, EditingKeysShapeTheAnswer) {
  // Backspace (DEL) erases one, Esc the whole line, Ctrl-F brings it back.
  // Each key once the one before has shown its work: an Esc with a key
  // right behind it would be the start of that key's sequence.
  term_.Send("abc\x7f" "d");
  ASSERT_TRUE(term_.WaitForText("here:  abd")) << term_.ScreenText();
  term_.Send("\x1b");
  ASSERT_TRUE(term_.WaitForRow(18, "  Enter your Sysop Handle in LORD here:")) << term_.ScreenText();
  term_.Send("\x06" "e\r");
  ASSERT_TRUE(term_.WaitForText("PAUSE")) << term_.ScreenText();
  term_.Send(" ");
  ASSERT_TRUE(term_.WaitExit());
  EXPECT_EQ(term_.ExitCode(), 0);
  const std::string dat = dir_.Read("KORVELLA.DAT");
  EXPECT_NE(dat.find("\r\nABDE\r\n"), std::string::npos) << dat;
}

// Control bytes in a configuration value act as the DOS console's rules
// say: a BEL sounds the bell and shows nothing, a BS moves back one column
// and erases nothing; any other is shown as its glyph. The file keeps them.
TEST(ConversionOnScreenValues, BellAndBackspaceActOtherControlBytesShowTheirGlyphs) {
  AddonDir dir;
  // The split keeps the B of "BBS" out of the hex escape. On the screen the backspace returns to
  // the S and X replaces it, giving "BBX".
  const std::string name = "Bell\a\x01" "BBS\bX";
  // Replaces only the first line of the sample, the BBS name; the rest follows from its first CRLF
  // on.
  dir.Write("KORVELLA.CFG", name + kSampleCfg.substr(kSampleCfg.find("\r\n")));
  VtermPty term(25, 80);
  ASSERT_TRUE(term.Start({dir.InstallProgram()}, dir.path()));
  ASSERT_TRUE(term.WaitForText("here:")) << term.ScreenText();
  term.Send("sysop\r");
  ASSERT_TRUE(term.WaitForText("PAUSE")) << term.ScreenText();
  term.Send(" ");
  ASSERT_TRUE(term.WaitExit());
  EXPECT_EQ(term.ExitCode(), 0);
  EXPECT_NE(term.ScreenText().find("  Your BBS Name:         Bell\xE2\x98\xBA" "BBX\n"),
            std::string::npos)
      << term.ScreenText();
  // The name is shown once, in the final listing, so its bell must reach the terminal once.
  EXPECT_EQ(std::count(term.Output().begin(), term.Output().end(), '\a'), 1);
  EXPECT_NE(dir.Read("KORVELLA.DAT").find("\r\n" + name + "\r\n"), std::string::npos);
}

TEST_F(ConversionOnScreen, CtrlCAtThePromptEndsWith255AndWritesNothing) {
  term_.Send("half");
  ASSERT_TRUE(term_.WaitForText("here:  half")) << term_.ScreenText();
  term_.Send("\x03");
  ASSERT_TRUE(term_.WaitExit()) << term_.ScreenText();
  EXPECT_EQ(term_.ExitCode(), 255);
  EXPECT_NE(term_.ScreenText().find("^C"), std::string::npos) << term_.ScreenText();
  EXPECT_TRUE(SameMode(term_.Mode(), term_.InitialMode())) << "terminal mode not restored";
  EXPECT_EQ(dir_.Entries(), (std::vector<std::string>{"KORVELLA.CFG", "korvconv"}));
}

// The parent must see a death by SIGTERM and not an ordinary exit code, yet the terminal mode has
// to be restored first. The new file is already complete at the pause, so it stays.
TEST(ConversionOnScreenTerm, SigtermAtThePauseRestoresTheTerminalAndDiesOfIt) {
  AddonDir dir;
  dir.Write("KORVELLA.CFG", kSampleCfg);
  VtermPty term(25, 80);
  ASSERT_TRUE(term.Start({dir.InstallProgram()}, dir.path()));
  ASSERT_TRUE(term.WaitForText("Enter your Sysop Handle"));
  term.Send("sysop\r");
  ASSERT_TRUE(term.WaitForText("PAUSE"));
  term.Signal(SIGTERM);
  ASSERT_TRUE(term.WaitExit());
  EXPECT_EQ(term.TermSignal(), SIGTERM);
  EXPECT_TRUE(SameMode(term.Mode(), term.InitialMode())) << "terminal mode not restored";
  EXPECT_TRUE(dir.Has("KORVELLA.DAT"));
}

}  // namespace
