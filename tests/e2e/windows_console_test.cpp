// The Windows build in wine's console, which wine draws on the terminal it
// runs in: the same conversion, typed at the same keys, must show the same
// rows in the same colours as the Linux build. Runs where the Windows build
// and wine are there (KORV_WINDOWS_EXE names korvconv.exe).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/addon_dir.h"
#include "tests/support/sample_config.h"
#include "tests/support/vterm_pty.h"
#include "tests/support/wine_loader.h"

namespace {

using testsupport::AddonDir;
using testsupport::kSampleCfg;
using testsupport::VtermPty;

std::string WindowsExe() {
  const char* exe = std::getenv("KORV_WINDOWS_EXE");
  return exe != nullptr && std::filesystem::exists(exe) ? exe : "";
}

// The add-on directory as each system spells it.
std::vector<std::string> Spellings(const std::string& dir) {
  std::string windows = "Z:" + dir;
  for (char& c : windows) c = c == '/' ? '\\' : c;
  return {windows, dir};
}

// Where the directory starts in a row; npos when it is not there.
std::size_t DirectoryAt(const std::string& row, const std::string& dir) {
  for (const std::string& spelling : Spellings(dir)) {
    if (const std::size_t at = row.find(spelling); at != std::string::npos) return at;
  }
  return std::string::npos;
}

// A row as both systems show it: the directory becomes one placeholder.
std::string Normalised(std::string row, const std::string& dir) {
  for (const std::string& spelling : Spellings(dir)) {
    for (std::size_t at = row.find(spelling); at != std::string::npos; at = row.find(spelling)) {
      row.replace(at, spelling.size(), "<DIR>");
    }
  }
  return row;
}

// One screen as text and colours, the directory made alike.
struct Screen {
  std::vector<std::string> rows;
  std::vector<std::vector<std::pair<int, int>>> colours;  // fg, bg per cell
};

constexpr int kUnseen = -2;

const char* const kWaitLine = "Press any key to close this window.";

Screen Capture(const VtermPty& term, const std::string& dir) {
  Screen s;
  for (int r = 1; r <= term.Rows(); ++r) {
    const std::string text = term.RowText(r);
    s.rows.push_back(Normalised(text, dir));
    // The cells past the directory stand shifted by its other length: the
    // colours are compared up to where it starts.
    const std::size_t at = DirectoryAt(text, dir);
    const int upTo = at == std::string::npos ? term.Columns() : static_cast<int>(at);
    // Wine draws the console's LightGray on Black in the terminal's own
    // default colours, which the sysop's terminal shows as that pair. A
    // blank shows no foreground at all.
    std::vector<std::pair<int, int>> row;
    for (int c = 1; c <= upTo; ++c) {
      const auto cell = term.CellAt(r, c);
      const int fg = cell.text == " " ? kUnseen : (cell.fg < 0 ? 7 : cell.fg);
      row.emplace_back(fg, cell.bg < 0 ? 0 : cell.bg);
    }
    s.colours.push_back(row);
  }
  return s;
}

void ExpectSameScreens(const Screen& expected, const Screen& got, const char* when) {
  for (std::size_t r = 0; r < expected.rows.size(); ++r) {
    EXPECT_EQ(got.rows[r], expected.rows[r]) << when << ", row " << r + 1;
    EXPECT_EQ(got.colours[r], expected.colours[r]) << when << ", colours of row " << r + 1;
  }
}

std::size_t RowWith(const Screen& s, const std::string& text) {
  for (std::size_t r = 0; r < s.rows.size(); ++r) {
    if (s.rows[r].find(text) != std::string::npos) return r;
  }
  return s.rows.size();
}

// True when the cursor's row ends with text and the cursor stands after it
// (blanks between them aside): the run has drawn what it shows there and
// waits. Nothing may stand right of the cursor: wine's console, redrawing
// a line, passes through the line's start with the old text still after it.
bool CursorAfter(const VtermPty& term, const std::string& text) {
  const std::string row = term.RowText(term.CursorRow());
  std::string before;
  for (int c = 1; c < term.CursorColumn(); ++c) before += term.CellAt(term.CursorRow(), c).text;
  const std::size_t length = before.size();
  while (!before.empty() && before.back() == ' ') before.pop_back();
  return row.size() <= length && before.size() >= text.size() &&
         before.compare(before.size() - text.size(), text.size(), text) == 0;
}

bool WaitForCursorAfter(VtermPty& term, const std::string& text) {
  return term.PumpUntil([&] { return CursorAfter(term, text); });
}

// Wine's console takes the terminal out of line mode only once the program
// waits for a key; keys typed before that are echoed by the terminal
// itself. So keys wait for raw keys, the program's sign that it reads them.
void AwaitRawKeys(VtermPty& term) {
  EXPECT_TRUE(term.WaitForRawKeys()) << "the console never took raw keys:\n" << term.ScreenText();
}

struct ConsoleRun {
  Screen atPause;
  Screen listing;
  int exitCode = -1;
  std::string dat;
};

// Types the handle, waits for the pause, ends it; the listing is the
// screen once the program has nothing more to show before it ends: it has
// ended, or it waits for a key after lastText.
ConsoleRun Converse(const std::vector<std::string>& argv, const AddonDir& dir, const char* lastText) {
  ConsoleRun run;
  VtermPty term(25, 80);
  EXPECT_TRUE(term.Start(argv, dir.path(), {"WINEDEBUG=-all"}));
  EXPECT_TRUE(term.WaitForText("Enter your Sysop Handle")) << term.ScreenText();
  AwaitRawKeys(term);
  term.Send("Mr Sysop\r");
  EXPECT_TRUE(term.WaitForText("PAUSE")) << term.ScreenText();
  EXPECT_TRUE(WaitForCursorAfter(term, "[ PAUSE ]")) << term.ScreenText();
  run.atPause = Capture(term, dir.path() + "/");
  term.Send("x");
  EXPECT_TRUE(term.WaitForText(lastText)) << term.ScreenText();
  EXPECT_TRUE(term.PumpUntil([&] { return term.Exited() || CursorAfter(term, kWaitLine); }))
      << term.ScreenText();
  run.listing = Capture(term, dir.path() + "/");
  term.Send("x");  // the Windows console made for this run alone waits for a key
  EXPECT_TRUE(term.WaitExit());
  run.exitCode = term.ExitCode();
  run.dat = dir.Read("KORVELLA.DAT");
  return run;
}

class WindowsConsole : public testing::Test {
 protected:
  void SetUp() override {
    exe_ = WindowsExe();
    if (exe_.empty()) GTEST_SKIP() << "KORV_WINDOWS_EXE does not name a Windows build";
    wine_ = testsupport::WineLoaderFor(exe_);
    if (wine_.empty()) GTEST_SKIP() << "wine is not installed";
  }
  // korvconv.exe copied into dir, as a sysop copies it.
  std::string Install(const AddonDir& dir) const {
    const std::string copy = dir.File("KORVCONV.EXE");
    std::filesystem::copy_file(exe_, copy);
    return copy;
  }
  std::string exe_;
  std::string wine_;
};

TEST_F(WindowsConsole, ShowsTheConversionAsTheLinuxBuildDoes) {
  AddonDir linuxDir;
  linuxDir.Write("KORVELLA.CFG", kSampleCfg);
  const ConsoleRun onLinux = Converse({linuxDir.InstallProgram("KORVCONV")}, linuxDir, "v1.00:");

  AddonDir windowsDir;
  windowsDir.Write("KORVELLA.CFG", kSampleCfg);
  const ConsoleRun onWindows = Converse({wine_, Install(windowsDir)}, windowsDir, kWaitLine);

  EXPECT_EQ(onWindows.exitCode, 0);
  EXPECT_EQ(onLinux.exitCode, 0);
  EXPECT_EQ(onWindows.dat, onLinux.dat);
  ExpectSameScreens(onLinux.atPause, onWindows.atPause, "at the pause");
  // The listing, row by row from its heading; the Windows console adds its
  // closing line below.
  const std::size_t l = RowWith(onLinux.listing, "FINISHED");
  const std::size_t w = RowWith(onWindows.listing, "FINISHED");
  ASSERT_LT(l, onLinux.listing.rows.size());
  ASSERT_LT(w, onWindows.listing.rows.size());
  for (std::size_t i = 0;
       l + i < onLinux.listing.rows.size() && w + i < onWindows.listing.rows.size();
       ++i) {
    if (onLinux.listing.rows[l + i].find("v1.00:") != std::string::npos) break;
    EXPECT_EQ(onWindows.listing.rows[w + i], onLinux.listing.rows[l + i]) << "listing row " << i;
    EXPECT_EQ(onWindows.listing.colours[w + i], onLinux.listing.colours[l + i])
        << "colours of listing row " << i;
  }
  // The credit notice names what each build is drawn on.
  const std::string notice = " KORVCONV.EXE v1.00: Korvella config conversion for ";
  const std::size_t linuxNotice = RowWith(onLinux.listing, "v1.00:");
  const std::size_t windowsNotice = RowWith(onWindows.listing, "v1.00:");
  ASSERT_LT(linuxNotice, onLinux.listing.rows.size());
  ASSERT_LT(windowsNotice, onWindows.listing.rows.size());
  EXPECT_EQ(onLinux.listing.rows[linuxNotice], notice + "Linux terminals.");
  EXPECT_EQ(onWindows.listing.rows[windowsNotice], notice + "the Windows console.");
}

TEST_F(WindowsConsole, CtrlCAtThePromptEndsTheRunWith255) {
  AddonDir dir;
  dir.Write("KORVELLA.CFG", kSampleCfg);
  VtermPty term(25, 80);
  ASSERT_TRUE(term.Start({wine_, Install(dir)}, dir.path(), {"WINEDEBUG=-all"}));
  ASSERT_TRUE(term.WaitForText("Enter your Sysop Handle")) << term.ScreenText();
  AwaitRawKeys(term);
  term.Send("half");
  ASSERT_TRUE(term.WaitForText("here:  half")) << term.ScreenText();
  term.Send("\x03");
  ASSERT_TRUE(term.WaitForText(kWaitLine)) << term.ScreenText();
  EXPECT_NE(term.ScreenText().find("here:  half^C\n"), std::string::npos) << term.ScreenText();
  term.Send("x");
  ASSERT_TRUE(term.WaitExit());
  EXPECT_EQ(term.ExitCode(), 255);
  EXPECT_FALSE(dir.Has("KORVELLA.DAT"));
  EXPECT_FALSE(dir.Has("KORVELLA.DAX"));
}

// Starts the run and waits at the handle's prompt, where the console takes
// keys (wine's only once the program waits for one).
void StartAtThePrompt(VtermPty& term, const std::vector<std::string>& argv, const AddonDir& dir) {
  EXPECT_TRUE(term.Start(argv, dir.path(), {"WINEDEBUG=-all"}));
  EXPECT_TRUE(term.WaitForText("Enter your Sysop Handle")) << term.ScreenText();
  AwaitRawKeys(term);
}

// Once the handle is entered: past the pause to a clean end.
void FinishFromThePause(VtermPty& term) {
  EXPECT_TRUE(term.WaitForText("PAUSE")) << term.ScreenText();
  term.Send("x");
  // The Windows console made for this run alone waits for a key.
  EXPECT_TRUE(term.PumpUntil([&] {
    return term.Exited() || term.ScreenText().find(kWaitLine) != std::string::npos;
  })) << term.ScreenText();
  if (!term.Exited()) term.Send("x");
  EXPECT_TRUE(term.WaitExit());
  EXPECT_EQ(term.ExitCode(), 0);
}

// The handle typed with the line's editing keys: Esc erases what was typed,
// a cursor key does nothing. The KORVELLA.DAT the run writes.
std::string DatOfAnEditedHandle(const std::vector<std::string>& argv, const AddonDir& dir) {
  VtermPty term(25, 80);
  StartAtThePrompt(term, argv, dir);
  term.Send("wrong");
  EXPECT_TRUE(term.WaitForText("here:  wrong")) << term.ScreenText();
  term.Send("\x1b");
  // A lone Esc, not the start of a sequence: the next keys once it has
  // erased the line.
  EXPECT_TRUE(WaitForCursorAfter(term, "here:")) << term.ScreenText();
  term.Send("Mr\x1b[D Sysop\r");
  FinishFromThePause(term);
  return dir.Read("KORVELLA.DAT");
}

TEST_F(WindowsConsole, TheLineEditingKeysActAsOnLinux) {
  AddonDir linuxDir;
  linuxDir.Write("KORVELLA.CFG", kSampleCfg);
  const std::string onLinux = DatOfAnEditedHandle({linuxDir.InstallProgram("KORVCONV")}, linuxDir);
  AddonDir windowsDir;
  windowsDir.Write("KORVELLA.CFG", kSampleCfg);
  const std::string onWindows = DatOfAnEditedHandle({wine_, Install(windowsDir)}, windowsDir);
  EXPECT_NE(onLinux.find("\r\nMR SYSOP\r\n"), std::string::npos) << onLinux;  // stored in capitals
  EXPECT_EQ(onLinux.find("WRONG"), std::string::npos) << onLinux;
  EXPECT_EQ(onWindows, onLinux);
}

// The screen after the window shrinks at the prompt: the prompt's part of
// the screen, cut at the new right edge, as the Linux build shows it.
std::vector<std::string> ShrunkAtThePrompt(const std::vector<std::string>& argv,
                                           const AddonDir& dir) {
  VtermPty term(25, 80);
  StartAtThePrompt(term, argv, dir);
  term.Resize(15, 60);
  term.Send("half");
  EXPECT_TRUE(term.WaitForText("here:  half")) << term.ScreenText();
  EXPECT_TRUE(WaitForCursorAfter(term, "here:  half")) << term.ScreenText();
  std::vector<std::string> rows;
  for (int r = 1; r <= term.Rows(); ++r) {
    // Rows holding the directory differ in its spelling and where it is cut.
    const std::string text = term.RowText(r);
    rows.push_back(text.find("tmp") == std::string::npos ? text : "<DIR>");
  }
  term.Send("\r");
  FinishFromThePause(term);
  return rows;
}

TEST_F(WindowsConsole, AResizeAtThePromptDrawsThePromptAsTheLinuxBuildDoes) {
  AddonDir linuxDir;
  linuxDir.Write("KORVELLA.CFG", kSampleCfg);
  const std::vector<std::string> onLinux =
      ShrunkAtThePrompt({linuxDir.InstallProgram("KORVCONV")}, linuxDir);
  AddonDir windowsDir;
  windowsDir.Write("KORVELLA.CFG", kSampleCfg);
  const std::vector<std::string> onWindows = ShrunkAtThePrompt({wine_, Install(windowsDir)}, windowsDir);
  EXPECT_EQ(onWindows, onLinux);
  EXPECT_NE(onLinux.back().find("here:  half"), std::string::npos) << "the prompt is in view";
}

// A console window made for this run alone would vanish with the last
// lines; one shared with a command interpreter stays.
struct StartCase {
  const char* name;
  bool fromCommandInterpreter;
  bool waitsForAKey;
};
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class WindowsConsoleStart : public WindowsConsole,
                            public testing::WithParamInterface<StartCase> {};

TEST_P(WindowsConsoleStart, WaitsForAKeyOnlyInAWindowOfItsOwn) {
  AddonDir dir;  // no KORVELLA.CFG: the run ends at once with 1
  const std::string copy = Install(dir);
  std::vector<std::string> argv = {wine_, copy};
  if (GetParam().fromCommandInterpreter) argv = {wine_, "cmd", "/c", "KORVCONV.EXE"};
  VtermPty term(25, 80);
  ASSERT_TRUE(term.Start(argv, dir.path(), {"WINEDEBUG=-all"}));
  ASSERT_TRUE(term.WaitForText("is missing from this directory")) << term.ScreenText();
  if (GetParam().waitsForAKey) {
    ASSERT_TRUE(term.WaitForText(kWaitLine)) << term.ScreenText();
    AwaitRawKeys(term);  // it waits for a key
    EXPECT_FALSE(term.Exited()) << "ended without waiting";
    term.Send("x");
  }
  ASSERT_TRUE(term.WaitExit()) << term.ScreenText();
  EXPECT_EQ(term.ExitCode(), 1);
  EXPECT_EQ(term.ScreenText().find(kWaitLine) != std::string::npos, GetParam().waitsForAKey)
      << term.ScreenText();
}

INSTANTIATE_TEST_SUITE_P(
    Starts, WindowsConsoleStart,
    testing::Values(StartCase{"own_window", false, true},
                    StartCase{"from_command_interpreter", true, false}),
    [](const testing::TestParamInfo<StartCase>& p) { return std::string(p.param.name); });

}  // namespace
