// The console in a real terminal emulator: the probe runs in a
// pseudo-terminal under libvterm, and what the emulator shows is compared
// with the screen model, cell by cell, after every step.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "rtl/console/cp437.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/vterm_pty.h"

namespace {

namespace fs = std::filesystem;
using testsupport::VtermPty;

struct Model {
  int width = 0;
  int height = 0;
  int x = 0;
  int y = 0;
  std::vector<unsigned char> cells;  // char, attribute, row by row
  unsigned char Ch(int col, int row) const {
    return cells[static_cast<size_t>(((row - 1) * width + (col - 1)) * 2)];
  }
  unsigned char Attr(int col, int row) const {
    return cells[static_cast<size_t>(((row - 1) * width + (col - 1)) * 2 + 1)];
  }
};

bool ReadModel(const fs::path& file, Model& model) {
  std::ifstream in(file, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
  if (bytes.size() < 4) return false;
  model.width = bytes[0];
  model.height = bytes[1];
  model.x = bytes[2];
  model.y = bytes[3];
  model.cells.assign(bytes.begin() + 4, bytes.end());
  return model.cells.size() == static_cast<size_t>(model.width * model.height * 2);
}

// Pumps until the probe has dumped its model for this step, and then until
// the emulator has every byte the probe sent before the dump.
bool AwaitModel(VtermPty& term, const fs::path& file, Model& model) {
  return term.PumpUntil([&] { return fs::exists(file); }) && ReadModel(file, model);
}

// Cell by cell: the glyph, the background, and for a visible character its
// foreground and blink; a blank looks the same in any foreground.
void ExpectTerminalShowsModel(const VtermPty& term, const Model& model, int step) {
  int mismatches = 0;
  for (int row = 1; row <= model.height; ++row) {
    for (int col = 1; col <= model.width; ++col) {
      const unsigned char ch = model.Ch(col, row);
      const unsigned char attr = model.Attr(col, row);
      const testsupport::VtCell cell = term.CellAt(row, col);
      const bool blank = ch == ' ' || ch == 0;
      bool same = cell.text == rtl::console::Glyph(ch) && cell.bg == ((attr >> 4) & 7);
      if (!blank) same = same && cell.fg == (attr & 15) && cell.blink == ((attr & 0x80) != 0);
      if (!same && ++mismatches <= 5) {
        ADD_FAILURE() << "step " << step << " row " << row << " col " << col << ": model byte "
                      << int(ch) << " attr " << int(attr) << ", terminal '" << cell.text << "' fg "
                      << cell.fg << " bg " << cell.bg << " blink " << cell.blink;
      }
    }
  }
  EXPECT_EQ(mismatches, 0) << "step " << step;
  EXPECT_EQ(term.CursorRow(), model.y) << "step " << step;
  EXPECT_EQ(term.CursorColumn(), model.x) << "step " << step;
}

// Outside escape sequences only CR, LF and BEL may reach the terminal raw.
std::string RawControlBytes(const std::string& output) {
  std::string raw;
  for (size_t i = 0; i < output.size(); ++i) {
    const auto c = static_cast<unsigned char>(output[i]);
    if (c == 0x1B) {
      // Skip CSI: parameters and intermediates up to the final byte.
      for (i += 2; i < output.size() && (output[i] < 0x40 || output[i] > 0x7E); ++i) {
      }
      continue;
    }
    if (c < 0x20 && c != '\r' && c != '\n' && c != '\a') raw += static_cast<char>(c);
    if (c == 0x7F) raw += static_cast<char>(c);
  }
  return raw;
}

TEST(TerminalRenderer, TerminalEqualsModelAfterEveryStep) {
  const testsupport::ScratchDir dir("console");
  VtermPty term(25, 80);
  ASSERT_TRUE(term.Start({CONSOLE_PROBE, "screen"}, dir.path()));
  const int steps = 10;
  for (int step = 1; step <= steps; ++step) {
    Model model;
    ASSERT_TRUE(AwaitModel(term, fs::path(dir.path()) / ("model-" + std::to_string(step)), model))
        << "step " << step;
    ASSERT_EQ(model.width, 80);
    ASSERT_EQ(model.height, 25);
    ExpectTerminalShowsModel(term, model, step);
    term.Send("k");
  }
  ASSERT_TRUE(term.WaitExit());
  EXPECT_EQ(term.ExitCode(), 0);
  EXPECT_EQ(RawControlBytes(term.Output()), "");
  EXPECT_EQ(std::count(term.Output().begin(), term.Output().end(), '\a'), 1);
}

// A few glyphs spelled out, so that a wrong table cannot pass by agreeing
// with itself.
TEST(TerminalRenderer, ControlBytesShowAsTheirGlyphs) {
  const testsupport::ScratchDir dir("console");
  VtermPty term(25, 80);
  ASSERT_TRUE(term.Start({CONSOLE_PROBE, "screen"}, dir.path()));
  Model model;
  for (int step = 1; step <= 8; ++step) {
    ASSERT_TRUE(AwaitModel(term, fs::path(dir.path()) / ("model-" + std::to_string(step)), model));
    if (step < 8) term.Send("k");
  }
  // Byte b stands at column 1 + (b % 32) * 2 of row 2 + b / 32.
  const struct {
    int byte;
    const char* glyph;
  } glyphs[] = {{0x00, " "}, {0x01, "☺"}, {0x1B, "←"}, {0x7F, "⌂"}, {0x80, "Ç"},
                {0xB0, "░"}, {0xC9, "╔"}, {0xE1, "ß"}, {0xFE, "■"}, {0xFF, "\u00A0"}};
  for (const auto& g : glyphs) {
    EXPECT_EQ(term.CellAt(2 + g.byte / 32, 1 + (g.byte % 32) * 2).text, g.glyph) << g.byte;
  }
  term.Send("kkkk");
  ASSERT_TRUE(term.WaitExit());
}

}  // namespace
