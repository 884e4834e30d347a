// A piped run's log, line by line: every message the program shows, in its
// order, with each listed value under its own label. Colour codes have acted
// and are gone; the log drops a row's trailing blanks.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/addon_dir.h"

namespace {

using testsupport::AddonDir;
using testsupport::RunPiped;

// Compares the log of a piped run with a list of expected rows. Banner supplies the rows that both
// tests share, with the scratch directory's path filled in, and Append adds what follows for a
// good run or a missing configuration. The output is split at line feeds, so blank rows count as
// rows and a missing or extra one shifts all that follow. A final line feed adds no row of its
// own.
std::vector<std::string> LinesOf(const std::string& log) {
  std::vector<std::string> lines;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Eleven rows, the first and last of them blank. The path comes without a trailing slash, so the
// slash is added here.
std::vector<std::string> Banner(const std::string& dir) {
  return {"",
          "  Running Korvella v3.40 to v4.00 Config Conversion Utility.",
          "  KORVCONV.EXE v1.00:  Release Date:  December 02nd, 2006.",
          "",
          "  KORVCONV reads your v3.40 KORVELLA.CFG, and uses it to",
          "  create a new KORVELLA.DAT IGM Config file.",
          "",
          "  Searching now for a KORVELLA.CFG file to process.",
          "     Looking in directory:  " + dir + "/",
          "     Searching for file:    " + dir + "/KORVELLA.CFG",
          ""};
}

void Append(std::vector<std::string>& to, const std::vector<std::string>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

// The old file's order is not the listing's: its third number is the invested gold and its fourth
// the vault gold, so -123 is expected below 1,234,567. The LORD number 300 is listed as 44 because
// it is kept in one byte. Grouping must leave the sign alone: -123 gets no comma, -123456 becomes
// -123,456. The typed handle is echoed as "sysop" but listed as "SYSOP".
TEST(ConversionLog, EveryLineInOrderAndEachValueUnderItsLabel) {
  AddonDir dir;
  // Every field differs from the others, so a value under the wrong label
  // shows; codes inside values act instead of showing.
  dir.Write("KORVELLA.CFG",
            "Ironhold Keep BBS\r\nC:\\DOORS\\LORD\\\r\nRaven`4shadow\r\nMarta~C4E Okonkwo\r\n"
            "300\r\n2\r\n-123\r\n1234567\r\n-123456\r\n1500\r\n11\r\nC:\\DOORS\\LORD\\KORVELLA\\\r\n");
  const auto result = RunPiped(dir.InstallProgram(), dir.path(), "sysop\n\n");
  ASSERT_EQ(result.exitCode, 0) << result.out;

  std::vector<std::string> expected = Banner(dir.path());
  Append(expected, {
      "  Located KORVELLA.CFG File. Processing old Config file now.",
      "  Creating file:  " + dir.path() + "/KORVELLA.DAT",
      "",
      "  There is ONE new configuration variable: Sysop Handle.",
      "",
      "  Max length is 20 spaces.  No LORD Color codes may be used.",
      "  Enter your Sysop Handle in LORD here:  sysop",
      "",
      "    Verified creation of your new KORVELLA.DAT file.",
      std::string(32, ' ') + "[ PAUSE ]",
      "",
      "  FINISHED KORVELLA.CFG to KORVELLA.DAT conversion process.",
      "  Content of the new Korvella config file is listed below:",
      "",
      "  Lord Path:  C:\\DOORS\\LORD\\",
      "  IGM Path:   C:\\DOORS\\LORD\\KORVELLA\\",
      "  Your Sysop Handle:     SYSOP",
      "  Your BBS Name:         Ironhold Keep BBS",
      "",
      "  Owner's LORD Name:     Ravenshadow",
      "  Owner's Real Name:     Marta Okonkwo",
      "  Owner's LORD Number:   44",
      "  Owner's LORD Level:    11",
      "  # of Robberies Today:  2",
      "",
      "  Vault Gold:            1,234,567 Gold.",
      "  Invested Gold:         -123 Gold.",
      "  Vault Gems:            -123,456 Gems.",
      "  Invested Gems:         1,500 Gems.",
      "",
  });
  const std::vector<std::string> lines = LinesOf(result.out);
  // The 41 expected rows are followed by a closing program line and one blank row, 43 in all. A
  // wrong count has to stop the test, because the loop below uses the same index for both lists.
  ASSERT_EQ(lines.size(), expected.size() + 2) << result.out;
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
  // A search that may match only at position 0 tests how the row begins; the rest of it is left
  // open.
  EXPECT_EQ(lines[expected.size()].rfind(" KORVCONV.EXE v1.00: ", 0), 0u) << lines[expected.size()];
  EXPECT_EQ(lines.back(), "");
}

TEST(ConversionLog, MissingConfigShowsTheSixErrorLinesAfterTheBanner) {
  AddonDir dir;
  const auto result = RunPiped(dir.InstallProgram(), dir.path(), "");
  // With no configuration the run ends before any question, so the input is empty and the exit
  // code is 1.
  ASSERT_EQ(result.exitCode, 1) << result.out;
  std::vector<std::string> expected = Banner(dir.path());
  Append(expected, {
      "  ERROR:  Could Not Find The Korvella's Configuration File ...",
      "  The file KORVELLA.CFG is missing from this directory.",
      "",
      "  Terminating usage of KORVCONV.EXE now.  Do NOT use this",
      "  program UNLESS you have KORVELLA.CFG in THIS directory!!",
      "",
  });
  // The whole log is compared at once, so nothing may follow the last blank row.
  EXPECT_EQ(LinesOf(result.out), expected) << result.out;
}

// The run-time error line closes the log as one more line, ending in LF
// like every row before it: a log of a failed run reads as one text.
TEST(ConversionLog, ARunTimeErrorLineEndsInLfLikeEveryOtherLine) {
  AddonDir dir;
  dir.Write("KORVELLA.CFG", "B\r\nL\r\nO\r\nR\r\n12x\r\n");
  const auto result = RunPiped(dir.InstallProgram(), dir.path(), "sysop\n\n");
  ASSERT_EQ(result.exitCode, 106) << result.out;
  EXPECT_EQ(result.out.find('\r'), std::string::npos) << result.out;
  const std::vector<std::string> lines = LinesOf(result.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(std::regex_match(lines.back(), std::regex("Runtime error 106 at [0-9A-F]{4}:[0-9A-F]{4}\\.")))
      << lines.back();
  EXPECT_TRUE(result.out.ends_with(".\n")) << result.out;
}

}  // namespace
