/*
 * Checks which command lines ask korvconv only for information, and what its help text says and
 * looks like. The option cases go through a helper that builds an argument vector as main receives
 * it; the two cases without a program name call the function directly. The help text is checked as
 * a whole for needed phrases, and split into lines for its width, its characters and its opening
 * usage line.
 */
#include "converter/info_options.h"

#include "converter/directory_option.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using korvconv::InfoOption;

InfoOption OptionOf(std::vector<const char*> args) {
  std::vector<const char*> argv{"korvconv"};
  argv.insert(argv.end(), args.begin(), args.end());
  // The closing null is there as in main's argv but not counted: for {"--help"} the vector has
  // three elements and argc is 2.
  argv.push_back(nullptr);
  return korvconv::InfoOptionOf(static_cast<int>(argv.size() - 1), argv.data());
}

TEST(InfoOptionOf, OnlyASoleExactArgumentCounts) {
  struct Case {
    std::vector<const char*> args;
    InfoOption expected;
  };
  const Case cases[] = {
      {{"--help"}, InfoOption::Help},
      {{"-h"}, InfoOption::Help},
      {{"--version"}, InfoOption::Version},
      {{}, InfoOption::None},
      {{"--help", "x"}, InfoOption::None},
      {{"x", "--help"}, InfoOption::None},
      {{"--version", "--help"}, InfoOption::None},
      {{"-h", "x"}, InfoOption::None},
      {{"-hx"}, InfoOption::None},
      {{"-H"}, InfoOption::None},
      {{"-V"}, InfoOption::None},
      {{"--HELP"}, InfoOption::None},
      {{"--help="}, InfoOption::None},
      {{"--help "}, InfoOption::None},
      {{"--vers"}, InfoOption::None},
      {{"help"}, InfoOption::None},
      {{""}, InfoOption::None},
  };
  for (const Case& c : cases) {
    std::string shown;
    // The brackets make an empty argument or a trailing blank visible in a failure, as in "[--help
    // ]".
    for (const char* a : c.args) shown += std::string("[") + a + "]";
    EXPECT_EQ(OptionOf(c.args), c.expected) << shown;
  }
}

TEST(InfoOptionOf, NoArgumentVectorAtAll) {
  // With a count of 0 the vector must not be read at all, since here it is null.
  EXPECT_EQ(korvconv::InfoOptionOf(0, nullptr), InfoOption::None);
  const char* const nameOnly[] = {nullptr};
  EXPECT_EQ(korvconv::InfoOptionOf(0, nameOnly), InfoOption::None);
}

// The lines are views into text, which must outlive them. A final line end adds no empty line:
// "a\nb\n" gives "a" and "b".
std::vector<std::string_view> LinesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    lines.push_back(text.substr(0, end));
    // Without a line end the rest is the last line. Here npos + 1 would wrap to 0, remove nothing
    // and loop for ever.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

// The usage is read in whatever terminal or pager the sysop has: plain
// printable ASCII, LF line ends, lines that fit 80 columns.
TEST(HelpText, PlainAsciiLinesThatFitEightyColumns) {
  const std::string_view text = korvconv::HelpText();
  // Fatal, because back() on an empty view is undefined.
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  for (std::string_view line : LinesOf(text)) {
    EXPECT_LT(line.size(), 80u) << line;
    for (char c : line) {
      // This also rules out tabs and the CR of a CR LF line end, which LinesOf leaves on the line.
      EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "byte " << int(static_cast<unsigned char>(c))
                                         << " in: " << line;
    }
  }
}

TEST(HelpText, NamesTheFilesTheDirectoryAndTheExitCodes) {
  const std::string_view text = korvconv::HelpText();
  for (std::string_view needed :
       {"Usage: korvconv", "KORVELLA.CFG", "KORVELLA.DAT", "KORVELLA.CFX", "KORVELLA.DAX",
        "its own file", "symbolic link", "0 converted", "1 KORVELLA.CFG missing", "255 Ctrl-C",
        "Runtime error NNN at SSSS:OOOO.", "-h, --help", "--version", "korvconv(1)",
        "-C DIR, --directory=DIR", "standard error", "with 2", "with 3"}) {
    EXPECT_NE(text.find(needed), std::string_view::npos) << needed;
  }
}

// A command line that cannot be followed ends with the same usage line
// that --help begins with.
TEST(HelpText, BeginsWithTheUsageLineOfAFaultyCommandLine) {
  EXPECT_EQ(LinesOf(korvconv::HelpText()).front(), korvconv::kUsageLine);
}

}  // namespace
