// The program on whatever terminal the sysop has: a terminal that takes no
// control sequences (TERM dumb or unset) and terminals smaller than 80x25.
#include <gtest/gtest.h>
#include <termios.h>

#include <string>
#include <vector>

#include "tests/support/addon_dir.h"
#include "tests/support/vterm_pty.h"

namespace {

using testsupport::AddonDir;
using testsupport::VtermPty;

const char kConfig[] =
    "Harbour Lights BBS\r\nD:\\LORD\\\r\nGrimwald\r\nIda Svensson\r\n3\r\n1\r\n5000\r\n"
    "7654321\r\n8\r\n90\r\n12\r\nD:\\LORD\\KORV\\\r\n";
const char kExpectedDat[] =
    "D:\\LORD\\\r\nD:\\LORD\\KORV\\\r\nSYSOP\r\nHarbour Lights BBS\r\nGrimwald\r\nIda Svensson\r\n"
    "3\r\n12\r\n1\r\n7654321\r\n5000\r\n8\r\n90\r\n";

bool SameMode(const struct termios& a, const struct termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VINTR] == b.c_cc[VINTR];
}

// Every cell of the screen, row after row with nothing between: a text that
// the program wrapped at the right edge reads on whole.
std::string Cells(const VtermPty& term) {
  std::string all;
  for (int row = 1; row <= term.Rows(); ++row) {
    for (int column = 1; column <= term.Columns(); ++column) {
      const std::string cell = term.CellAt(row, column).text;
      all += cell.empty() ? " " : cell;
    }
  }
  return all;
}

// Runs a whole conversion on the terminal: the handle at the prompt, a key
// at the pause. False, with the screen in the log, when a step never shows.
bool Converse(VtermPty& term, const AddonDir& dir, const std::vector<std::string>& env) {
  if (!term.Start({dir.InstallProgram()}, dir.path(), env)) return false;
  for (const auto& [shown, keys] : {std::pair{"here:", "sysop\r"}, std::pair{"PAUSE", " "}}) {
    if (!term.WaitForText(shown)) {
      ADD_FAILURE() << "no " << shown << " on the screen:\n" << term.ScreenText();
      return false;
    }
    term.Send(keys);
  }
  return term.WaitExit();
}

// Without a TERM that takes control sequences the plain rows are written
// even on a terminal; the keys still come from it, and it is left as found.
TEST(AnyTerminal, PlainOutputWhenTermIsDumbOrUnset) {
  struct Case {
    std::vector<std::string> env;
    bool sequences;
  };
  const Case cases[] = {
      {{"TERM=dumb"}, false},
      {{"TERM"}, false},  // no TERM at all
      {{"TERM="}, false},
      {{"TERM=xterm-256color"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env.front());
    AddonDir dir;
    dir.Write("KORVELLA.CFG", kConfig);
    VtermPty term(25, 80);
    ASSERT_TRUE(Converse(term, dir, c.env));
    EXPECT_EQ(term.ExitCode(), 0);
    EXPECT_EQ(dir.Read("KORVELLA.DAT"), kExpectedDat);
    EXPECT_EQ(term.Output().find('\x1b') != std::string::npos, c.sequences);
    EXPECT_NE(term.ScreenText().find("  Your Sysop Handle:     SYSOP\n"), std::string::npos)
        << term.ScreenText();
    EXPECT_TRUE(SameMode(term.Mode(), term.InitialMode()));
  }
}

// A terminal smaller than 80x25 is the whole screen: lines wrap at its right
// edge and it scrolls at its bottom row, as a DOS screen of that size would,
// and the conversion is the same.
TEST(AnyTerminal, SmallerTerminalsWrapAndScrollAtTheirOwnEdges) {
  struct Size {
    int rows;
    int columns;
    const char* stillShown;  // the end of the listing; none where the closing line fills all
  };
  const Size sizes[] = {
      {24, 79, "  Invested Gems:         90 Gems."},
      {10, 40, "  Invested Gems:         90 Gems."},
      {10, 20, "  Invested Gems:         90 Gems."},  // wrapped over two rows
      {5, 20, nullptr},
  };
  for (const Size& size : sizes) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
    AddonDir dir;
    dir.Write("KORVELLA.CFG", kConfig);
    VtermPty term(size.rows, size.columns);
    ASSERT_TRUE(Converse(term, dir, {"TERM=xterm-256color"}));
    EXPECT_EQ(term.ExitCode(), 0);
    EXPECT_EQ(dir.Read("KORVELLA.DAT"), kExpectedDat);
    if (size.stillShown != nullptr) {
      EXPECT_NE(Cells(term).find(size.stillShown), std::string::npos) << term.ScreenText();
    }
    // Below the listing's closing line only its empty line and the cursor row.
    EXPECT_EQ(term.RowText(size.rows), "");
    EXPECT_EQ(term.RowText(size.rows - 1), "");
    EXPECT_TRUE(SameMode(term.Mode(), term.InitialMode()));
  }
}

}  // namespace
