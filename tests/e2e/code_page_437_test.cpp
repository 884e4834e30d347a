// The BBS world's own terminals: a terminal that answers the start-up's
// question as a code page 437 one does, or one that does not answer under
// a PC or BBS terminal type, or a code page 437 locale, gets code page 437
// on the wire, whatever the locale says; a terminal that answers as a UTF-8
// one gets UTF-8. The emulator stands for a code page 437 terminal by
// converting what it receives from code page 437 to UTF-8 (its font) and
// counting a byte a column, and shows bold as the bright colours, as those
// terminals do. The whole screen, glyph for glyph and colour for colour,
// must be the one an xterm-256color in a UTF-8 locale shows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/addon_dir.h"
#include "tests/support/localedef.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/vterm_pty.h"

namespace {

using testsupport::AddonDir;
using testsupport::VtermPty;

// Café ╔═╗ über £ß in code page 437: 0x80-0x9F among them.
const std::string kCp437Name = "Caf\x82 \xC9\xCD\xBB \x81" "ber \x9C\xE1";
const std::string kConfig = kCp437Name + "\r\nD:\\LORD\\\r\nGrimwald\r\nIda Svensson\r\n3\r\n1\r\n"
    "5000\r\n7654321\r\n8\r\n90\r\n12\r\nD:\\LORD\\KORV\\\r\n";
// A handle with a code page 437 ü: stored as itself, a-z upper-cased only.
const char kTypedHandle[] = "s\x81r";
const char kSavedHandle[] = "S\x81R";

struct ScreenRun {
  std::vector<testsupport::VtCell> cells;
  std::string wire;
  std::string dat;
  int exitCode = -1;
};

ScreenRun Converse(const std::vector<std::string>& env, bool cp437Terminal, const std::string& typed,
                   VtermPty::CursorReports reports = VtermPty::CursorReports::Answered) {
  ScreenRun run;
  AddonDir dir;
  dir.Write("KORVELLA.CFG", kConfig);
  VtermPty term(25, 80);
  term.SetCodePage437(cp437Terminal);
  term.SetBoldIsBright(true);
  term.SetCursorReports(reports);
  if (!term.Start({dir.InstallProgram()}, dir.path(), env)) return run;
  for (const auto& [shown, keys] : {std::pair{"here:", typed + "\r"}, std::pair{"PAUSE", std::string(" ")}}) {
    if (!term.WaitForText(shown)) {
      ADD_FAILURE() << "no " << shown << " on the screen:\n" << term.ScreenText();
      return run;
    }
    term.Send(keys);
  }
  if (!term.WaitExit()) return run;
  run.exitCode = term.ExitCode();
  for (int row = 1; row <= term.Rows(); ++row) {
    for (int column = 1; column <= term.Columns(); ++column) run.cells.push_back(term.CellAt(row, column));
  }
  run.wire = term.Output();
  run.dat = dir.Read("KORVELLA.DAT");
  return run;
}

// Where two screens differ, cell by cell: glyph, background, and for a
// visible character its foreground and blink (a blank looks the same in
// any foreground).
std::string Differences(const ScreenRun& a, const ScreenRun& b) {
  if (a.cells.size() != b.cells.size()) return "screens of different sizes";
  std::string out;
  for (std::size_t i = 0; i < a.cells.size(); ++i) {
    const testsupport::VtCell& x = a.cells[i];
    const testsupport::VtCell& y = b.cells[i];
    const bool blank = x.text == " " && y.text == " ";
    if (x.text == y.text && x.bg == y.bg && (blank || (x.fg == y.fg && x.blink == y.blink))) continue;
    out += "row " + std::to_string(i / 80 + 1) + " column " + std::to_string(i % 80 + 1) + ": '" +
           x.text + "' " + std::to_string(x.fg) + "/" + std::to_string(x.bg) + " vs '" + y.text + "' " +
           std::to_string(y.fg) + "/" + std::to_string(y.bg) + "\n";
    if (out.size() > 2000) break;
  }
  return out;
}

// The raw bytes below 0x20 that are no part of the renderer's own sequences
// (ESC, CR, LF, BEL), and any 0x7F.
std::string RawControls(const std::string& wire) {
  std::string found;
  for (const char ch : wire) {
    const auto byte = static_cast<unsigned char>(ch);
    if ((byte < 0x20 && byte != 0x1B && byte != '\r' && byte != '\n' && byte != 0x07) || byte == 0x7F) {
      found += std::to_string(byte) + " ";
    }
  }
  return found;
}

// The environments: which bytes each must get. A code page 437 terminal
// gets code page 437, a UTF-8 one UTF-8.
enum class Bytes { CodePage437, Utf8 };

struct TerminalCase {
  const char* name;
  std::vector<std::string> env;  // LOCPATH is added for the locale made here
  Bytes bytes;
  VtermPty::CursorReports reports = VtermPty::CursorReports::Answered;
};

void PrintTo(const TerminalCase& c, std::ostream* os) { *os << c.name; }

// The screen every case must show.
const ScreenRun& Utf8Xterm() {
  static const ScreenRun run = Converse({"TERM=xterm-256color", "LANG=C.UTF-8"}, false, "s\xC3\xBCr");
  return run;
}

class CodePage437Terminal : public testing::TestWithParam<TerminalCase> {
 protected:
  // A code page 437 locale whose name does not say so, as a sysop may have
  // made one: only the system knows its set.
  static void SetUpTestSuite() {
    localeScratch_ = std::make_unique<testsupport::ScratchDir>("locales");
    if (!testsupport::MakeLocale("en_US", "IBM437", localeScratch_->path() + "/sysop437")) {
      localeScratch_.reset();
    }
  }
  static void TearDownTestSuite() { localeScratch_.reset(); }

  static inline std::unique_ptr<testsupport::ScratchDir> localeScratch_;
};

TEST_P(CodePage437Terminal, ShowsTheUtf8TerminalsScreenAndStoresTypedLettersAsThemselves) {
  const TerminalCase& c = GetParam();
  if (!localeScratch_) GTEST_SKIP() << "localedef could not make an IBM437 locale";
  std::vector<std::string> env = c.env;
  env.push_back("LOCPATH=" + localeScratch_->path());
  const bool cp437 = c.bytes == Bytes::CodePage437;
  const ScreenRun run = Converse(env, cp437, cp437 ? kTypedHandle : "s\xC3\xBCr", c.reports);
  ASSERT_EQ(run.exitCode, 0);
  ASSERT_EQ(Utf8Xterm().exitCode, 0);
  EXPECT_EQ(Differences(run, Utf8Xterm()), "");
  if (cp437) {
    EXPECT_NE(run.wire.find(kCp437Name), std::string::npos) << "0x80-0x9F not sent as themselves";
    EXPECT_EQ(RawControls(run.wire), "");
  } else {
    EXPECT_NE(run.wire.find("Caf\xC3\xA9 \xE2\x95\x94"), std::string::npos);
  }
  EXPECT_NE(run.dat.find(std::string("\r\n") + kSavedHandle + "\r\n" + kCp437Name + "\r\n"),
            std::string::npos)
      << run.dat;
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, CodePage437Terminal,
    testing::Values(
        TerminalCase{"installed_cp437_locale", {"LC_ALL=sysop437"}, Bytes::CodePage437},
        TerminalCase{"named_cp437_locale", {"LC_ALL=en_US.CP437"}, Bytes::CodePage437},
        TerminalCase{"named_ibm437_lang", {"LANG=en_US.IBM437"}, Bytes::CodePage437},
        TerminalCase{"pcansi_in_c", {"TERM=pcansi", "LANG=C"}, Bytes::CodePage437},
        TerminalCase{"ansi_in_c", {"TERM=ansi", "LC_ALL=C"}, Bytes::CodePage437},
        TerminalCase{"syncterm_in_c", {"TERM=syncterm", "LC_ALL=C"}, Bytes::CodePage437},
        TerminalCase{"ansi_bbs_unset", {"TERM=ansi-bbs", "LANG"}, Bytes::CodePage437},
        // What the terminal answers decides, whatever the locale and type.
        TerminalCase{"syncterm_in_utf8", {"TERM=syncterm", "LANG=C.UTF-8"}, Bytes::Utf8},
        TerminalCase{"ansi_utf8_terminal_in_c", {"TERM=ansi", "LANG=C"}, Bytes::Utf8},
        TerminalCase{"syncterm_cp437_terminal_in_utf8", {"TERM=syncterm", "LANG=C.UTF-8"},
                     Bytes::CodePage437},
        TerminalCase{"xterm_cp437_terminal_in_utf8", {"TERM=xterm", "LANG=C.UTF-8"},
                     Bytes::CodePage437},
        // Without an answer a BBS type means code page 437, a UTF-8 locale
        // or not.
        TerminalCase{"syncterm_unanswered_in_utf8", {"TERM=syncterm", "LANG=C.UTF-8"},
                     Bytes::CodePage437, VtermPty::CursorReports::Unanswered}),
    [](const testing::TestParamInfo<TerminalCase>& row) { return std::string(row.param.name); });

// The types without terminfo entries get the coloured screen, erases in
// the background colour included: a cell of the banner is not the
// terminal's default colour.
TEST(TypeWithoutAnEntry, GetsTheColouredScreen) {
  for (const char* term : {"TERM=syncterm", "TERM=ansi-bbs"}) {
    const ScreenRun run = Converse({term, "LC_ALL=C"}, true, kTypedHandle);
    ASSERT_EQ(run.exitCode, 0) << term;
    EXPECT_NE(run.wire.find("\x1b["), std::string::npos) << term;
    int coloured = 0;
    for (const testsupport::VtCell& cell : run.cells) coloured += cell.fg >= 0 ? 1 : 0;
    EXPECT_GT(coloured, 0) << term;
  }
}

}  // namespace
