// The program on whatever terminal the sysop has: a terminal that takes no
// control sequences (TERM dumb, unset, unknown or a VT52), terminals smaller
// than 80x25, GNU screen (whose erases leave its own background), and
// terminals in a Latin-1, an ASCII or a multibyte locale.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/addon_dir.h"
#include "tests/support/localedef.h"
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
      {{"TERM=no-such-terminal-here"}, false},  // no terminfo entry
      {{"TERM=vt52"}, false},                   // cursor addressing, but not by CSI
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

bool HaveProgram(const char* name) {
  const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// GNU screen with its default settings does not fill erased cells with the
// current background: every blank cell of the black DOS screen must still
// show black, the rows scrolled in by the listing as much as the cleared
// screen, or a terminal with a light background shows through.
TEST(AnyTerminal, GnuScreenWithoutBackColourEraseShowsEveryBlankBlack) {
  if (!HaveProgram("screen")) GTEST_SKIP() << "GNU screen is not installed";
  const testsupport::ScratchDir screenDir("screendir");
  ::chmod(screenDir.path().c_str(), 0700);  // screen insists on a private socket directory
  AddonDir dir;
  dir.Write("KORVELLA.CFG", kConfig);
  VtermPty term(25, 80);
  const std::string session = "korv" + std::to_string(::getpid());
  ASSERT_TRUE(term.Start({"screen", "-q", "-c", "/dev/null", "-S", session, dir.InstallProgram()},
                         dir.path(), {"SCREENDIR=" + screenDir.path()}));
  auto blanksNotBlack = [&term] {
    std::string rows;
    for (int row = 1; row <= term.Rows(); ++row) {
      for (int column = 1; column <= term.Columns(); ++column) {
        if (term.CellAt(row, column).bg != 0) {
          rows += std::to_string(row) + ":" + std::to_string(column) + " ";
          break;
        }
      }
    }
    return rows;  // the first such cell of each row
  };
  for (const auto& [shown, keys] : {std::pair{"here:", "sysop\r"}, std::pair{"PAUSE", " "}}) {
    ASSERT_TRUE(term.WaitForText(shown)) << term.ScreenText();
    // screen draws its window in its own time: the verdict is on the
    // picture it settles on.
    term.PumpUntil([&] { return blanksNotBlack().empty(); });
    EXPECT_EQ(blanksNotBlack(), "") << "at " << shown << ":\n" << term.ScreenText();
    term.Send(keys);
  }
  EXPECT_TRUE(term.WaitExit());
  EXPECT_EQ(dir.Read("KORVELLA.DAT"), kExpectedDat);
}

// The locales a sysop's terminal may run in, each checked on the bytes the
// terminal gets: a BBS name with code page 437 letters, box drawing, a shade
// and a pound sign, and a handle typed with an é. An 8-bit terminal that
// answers the start-up's question says so, and then only a locale of a set
// beyond ASCII keeps its set (the C and POSIX ones give way to code page
// 437); where it does not answer, the locale decides.
struct LocaleCase {
  const char* name;
  std::vector<std::string> env;  // LOCPATH is added for the locales made here
  bool utf8Terminal;
  const char* typedHandle;
  const char* shownName;  // the BBS name's bytes on the terminal
  const char* savedHandle;
  bool answers = true;
};

// Café über ░╔═╗£ in code page 437.
const std::string kCp437Name = "Caf\x82 \x81" "ber \xB0\xC9\xCD\xBB\x9C";
void PrintTo(const LocaleCase& c, std::ostream* os) { *os << c.name; }

const std::string kNamedConfig = kCp437Name + "\r\nD:\\LORD\\\r\nGrimwald\r\nIda Svensson\r\n3\r\n1\r\n"
    "5000\r\n7654321\r\n8\r\n90\r\n12\r\nD:\\LORD\\KORV\\\r\n";

class LocaleTerminal : public testing::TestWithParam<LocaleCase> {
 protected:
  static void SetUpTestSuite() {
    localeScratch_ = std::make_unique<testsupport::ScratchDir>("locales");
    if (!testsupport::MakeLocale("en_US", "ISO-8859-1",
                                 localeScratch_->path() + "/en_US.ISO-8859-1")) {
      localeScratch_.reset();
      return;
    }
    localeDir_ = localeScratch_->path();
  }
  static void TearDownTestSuite() {
    localeScratch_.reset();
    localeDir_.clear();
  }

  static inline std::unique_ptr<testsupport::ScratchDir> localeScratch_;
  static inline std::string localeDir_;
};


TEST_P(LocaleTerminal, GlyphsAndTypedLettersFollowTheLocalesCharacterSet) {
  const LocaleCase& c = GetParam();
  if (localeDir_.empty()) GTEST_SKIP() << "localedef could not make an ISO-8859-1 locale";
  AddonDir dir;
  dir.Write("KORVELLA.CFG", kNamedConfig);
  VtermPty term(25, 80);
  term.SetUtf8(c.utf8Terminal);
  if (!c.answers) term.SetCursorReports(VtermPty::CursorReports::Unanswered);
  std::vector<std::string> env = c.env;
  env.push_back("LOCPATH=" + localeDir_);
  ASSERT_TRUE(term.Start({dir.InstallProgram()}, dir.path(), env));
  ASSERT_TRUE(term.WaitForText("here:")) << term.ScreenText();
  term.Send(c.typedHandle);
  term.Send("\r");
  ASSERT_TRUE(term.WaitForText("PAUSE")) << term.ScreenText();
  term.Send(" ");
  ASSERT_TRUE(term.WaitExit());
  EXPECT_EQ(term.ExitCode(), 0);
  const std::string& out = term.Output();
  EXPECT_NE(out.find(c.shownName), std::string::npos) << out;
  if (!c.utf8Terminal) {
    // 0x80-0x9F are C1 controls there, which swallow what follows.
    std::string c1;
    for (const char ch : out) {
      const auto byte = static_cast<unsigned char>(ch);
      if (byte >= 0x80 && byte <= 0x9F) c1 += std::to_string(byte) + " ";
    }
    EXPECT_EQ(c1, "");
    EXPECT_NE(term.ScreenText().find("  Your Sysop Handle:     "), std::string::npos);
  }
  const std::string dat = dir.Read("KORVELLA.DAT");
  EXPECT_NE(dat.find(std::string("\r\n") + c.savedHandle + "\r\n" + kCp437Name + "\r\n"),
            std::string::npos)
      << dat;
}

INSTANTIATE_TEST_SUITE_P(
    Locales, LocaleTerminal,
    testing::Values(
        LocaleCase{"utf8", {"LANG=C.UTF-8"}, true, "s\xC3\xA9", "Caf\xC3\xA9 \xC3\xBC" "ber "
                   "\xE2\x96\x91\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\xC2\xA3", "S\x82"},
        LocaleCase{"latin1_by_lc_all", {"LC_ALL=en_US.ISO-8859-1", "LANG=C.UTF-8"}, false, "s\xE9",
                   "Caf\xE9 \xFC" "ber #+-+\xA3", "S\x82"},
        LocaleCase{"latin1_by_lang", {"LANG=en_US.ISO-8859-1"}, false, "s\xE9",
                   "Caf\xE9 \xFC" "ber #+-+\xA3", "S\x82"},
        LocaleCase{"c_locale", {"LC_ALL=C"}, false, "s\xE9", "Caf? ?ber #+-+?", "S", false},
        LocaleCase{"posix_by_lc_ctype", {"LC_CTYPE=POSIX", "LANG=C.UTF-8"}, false, "s\xE9",
                   "Caf? ?ber #+-+?", "S", false}),
    [](const testing::TestParamInfo<LocaleCase>& row) { return std::string(row.param.name); });

// Terminals in a multibyte locale: a character typed at the prompt takes
// one to four bytes of the locale's own set, and its later bytes may look
// like ASCII letters, digits or a backslash. Each character is read whole:
// one that code page 437 has is stored as its byte, one it lacks is
// ignored, and none of its bytes is taken for a character of its own.
struct MultibyteCase {
  const char* name;
  const char* source;   // localedef's -i
  const char* charmap;  // and -f
  const char* locale;   // LC_ALL
  std::string typed;    // between an "a" and a "b"
  std::string saved;    // between the "A" and the "B" of the handle
};
void PrintTo(const MultibyteCase& c, std::ostream* os) { *os << c.name; }

const MultibyteCase kMultibyteCases[] = {
    // ア (not in the code page), α, °
    {"shift_jis", "ja_JP", "SHIFT_JIS", "ja_JP.SJIS", "\x83\x41\x83\xBF\x81\x8B", "\xE0\xF8"},
    // 作 (not in the code page), α (its second byte a backslash), ° (an X)
    {"big5", "zh_TW", "BIG5", "zh_TW.BIG5", "\xA7\x40\xA3\x5C\xA2\x58", "\xE0\xF8"},
    // U+0080 in four bytes (not in the code page), ░ in four bytes, é, ¥ in four bytes
    {"gb18030", "zh_CN", "GB18030", "zh_CN.GB18030",
     "\x81\x30\x81\x30\x81\x37\x99\x34\xA8\xA6\x81\x30\x84\x36", "\xB0\x82\x9D"},
    // ア (not in the code page), é in three bytes, α
    {"euc_jp", "ja_JP", "EUC-JP", "ja_JP.EUC-JP", "\xA5\xA2\x8F\xAB\xB1\xA6\xC1", "\x82\xE0"},
    // 作 (not in the code page), α, °
    {"euc_kr", "ko_KR", "EUC-KR", "ko_KR.EUC-KR", "\xED\xC2\xA5\xE1\xA1\xC6", "\xE0\xF8"},
};

class MultibyteLocaleTerminal : public testing::TestWithParam<MultibyteCase> {
 protected:
  static void SetUpTestSuite() { localeDir_ = std::make_unique<testsupport::ScratchDir>("mblocales"); }
  static void TearDownTestSuite() { localeDir_.reset(); }

  // Makes the case's locale; false when localedef refuses it.
  static bool MakeLocale(const MultibyteCase& c) {
    return testsupport::MakeLocale(c.source, c.charmap, localeDir_->path() + "/" + c.locale);
  }

  static inline std::unique_ptr<testsupport::ScratchDir> localeDir_;
};

TEST_P(MultibyteLocaleTerminal, ATypedCharacterIsReadWholeByTheLocalesRules) {
  const MultibyteCase& c = GetParam();
  if (!MakeLocale(c)) {
    GTEST_SKIP() << "localedef could not make " << c.locale << " (" << c.charmap << ")";
  }
  AddonDir dir;
  dir.Write("KORVELLA.CFG", kConfig);
  VtermPty term(25, 80);
  term.SetUtf8(false);
  ASSERT_TRUE(term.Start({dir.InstallProgram()}, dir.path(),
                         {"LOCPATH=" + localeDir_->path(), std::string("LC_ALL=") + c.locale}));
  ASSERT_TRUE(term.WaitForText("here:")) << term.ScreenText();
  term.Send("a" + c.typed + "b\r");
  ASSERT_TRUE(term.WaitForText("PAUSE")) << term.ScreenText();
  term.Send(" ");
  ASSERT_TRUE(term.WaitExit());
  EXPECT_EQ(term.ExitCode(), 0);
  const std::string dat = dir.Read("KORVELLA.DAT");
  EXPECT_NE(dat.find("\r\nA" + c.saved + "B\r\n"), std::string::npos) << dat;
}

INSTANTIATE_TEST_SUITE_P(
    Locales, MultibyteLocaleTerminal, testing::ValuesIn(kMultibyteCases),
    [](const testing::TestParamInfo<MultibyteCase>& row) { return std::string(row.param.name); });

}  // namespace
