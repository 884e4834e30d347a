// The line on standard error that says why a run ended, for each run-time
// error the configuration files can raise, and for the missing
// KORVELLA.CFG: which file, which line, which value, while standard output
// and the screen stay as they were. On a terminal it comes after the
// screen's last line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/addon_dir.h"
#include "tests/support/sample_config.h"
#include "tests/support/vterm_pty.h"

namespace {

using testsupport::AddonDir;
using testsupport::kSampleCfg;
using testsupport::RunPiped;
using testsupport::RunResult;

std::vector<std::string> SampleLines() {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t end = kSampleCfg.find("\r\n"); end != std::string::npos;
       at = end + 2, end = kSampleCfg.find("\r\n", at)) {
    lines.push_back(kSampleCfg.substr(at, end - at));
  }
  return lines;
}

std::string Joined(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
  std::string out;
  for (const std::string& line : lines) out += line + end;
  return out;
}

// The sample with line `number` (from 1) replaced by `text`.
std::string SampleWithLine(int number, const std::string& text, const std::string& end = "\r\n") {
  std::vector<std::string> lines = SampleLines();
  lines[static_cast<std::size_t>(number - 1)] = text;
  return Joined(lines, end);
}

std::string SampleWithoutLine(int number) {
  std::vector<std::string> lines = SampleLines();
  lines.erase(lines.begin() + number - 1);
  return Joined(lines);
}

// "@" in an expected line is the add-on directory.
// Every `from` in text as `to` (from is not empty).
std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to) {
  std::string out;
  std::size_t start = 0;
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, start)) {
    out.append(text, start, at - start).append(to);
    start = at + from.size();
  }
  return out.append(text, start, std::string::npos);
}

std::string Expand(const std::string& text, const std::string& dir) {
  return ReplaceAll(text, "@", dir);
}

struct Failure {
  const char* name;
  std::string cfg;
  void (*plant)(const AddonDir& dir);  // more entries, or nullptr
  int code;
  std::string err;  // the whole of standard error
  std::string errWithC = {};  // where a run with -C says otherwise
};

void PrintTo(const Failure& c, std::ostream* os) { *os << c.name; }

// The line after a run-time error that struck while the run held a lock:
// its lock file stays, and the next run waits for it.
std::string LockLeft(const std::string& lockFile) {
  return "korvconv: @/" + lockFile +
         ": the lock file is left behind; the next run takes it over after about 3 seconds\n";
}

// KORVELLA.CFG is read under its lock.
std::string BadNumber(int line, const std::string& word, const char* why = "is not a number") {
  return "korvconv: @/KORVELLA.CFG:" + std::to_string(line) + ": \"" + word + "\" " + why +
         " (run-time error 106)\n" + LockLeft("KORVELLA.CFX");
}

std::vector<Failure> Failures() {
  std::vector<Failure> cases;
  // Every number line of KORVELLA.CFG.
  const char* names[] = {"owner_number", "robberies", "invested_gold", "vault_gold",
                         "vault_gems", "invested_gems", "owner_level"};
  for (int line = 5; line <= 11; ++line) {
    cases.push_back({names[line - 5], SampleWithLine(line, "12x"), nullptr, 106, BadNumber(line, "12x")});
  }
  cases.push_back({"out_of_range", SampleWithLine(8, "2147483648"), nullptr, 106,
                   BadNumber(8, "2147483648", "is out of the 32-bit range")});
  cases.push_back({"hex_out_of_range", SampleWithLine(9, "$1FFFFFFFF junk"), nullptr, 106,
                   BadNumber(9, "$1FFFFFFFF", "is out of the 32-bit range")});
  // Without line 5 each number comes a line early, and the owner's level
  // meets the IGM path.
  cases.push_back({"a_missing_line", SampleWithoutLine(5), nullptr, 106,
                   BadNumber(11, "C:\\DOORS\\LORD\\KORVELLA\\")});
  // An empty line 5 is passed over: the level meets the path on line 12.
  cases.push_back({"an_empty_number_line", SampleWithLine(5, ""), nullptr, 106,
                   BadNumber(12, "C:\\DOORS\\LORD\\KORVELLA\\")});
  cases.push_back({"lone_line_feeds", SampleWithLine(7, "1.5e3", "\n"), nullptr, 106, BadNumber(7, "1.5e3")});
  // Bytes up to 0x20 come before a number's word, never in it; DEL and the
  // 8-bit CSI do.
  cases.push_back({"control_bytes_of_the_value", SampleWithLine(6, "\x1b 1\x9b" "2J\x7f"), nullptr, 106,
                   BadNumber(6, "1\\x9B2J\\x7F")});
  // Names are found whatever their case: the line names the file as it is
  // spelt on disk, a name that opens it.
  cases.push_back({"a_configuration_spelt_in_lower_case", SampleWithLine(7, "12x"),
                   [](const AddonDir& d) {
                     ASSERT_EQ(::rename(d.File("KORVELLA.CFG").c_str(), d.File("korvella.cfg").c_str()), 0);
                   },
                   106,
                   "korvconv: @/korvella.cfg:7: \"12x\" is not a number (run-time error 106)\n" +
                       LockLeft("KORVELLA.CFX")});
  cases.push_back({"a_read_only_dat_spelt_otherwise", kSampleCfg,
                   [](const AddonDir& d) { d.Write("Korvella.Dat", "earlier\r\n", 0444); }, 5,
                   "korvconv: @/Korvella.Dat: access denied (run-time error 5)\n" +
                       LockLeft("KORVELLA.DAX")});
  cases.push_back({"a_censor_list_spelt_otherwise_that_is_a_directory", kSampleCfg,
                   [](const AddonDir& d) { ASSERT_EQ(::mkdir(d.File("CENSOR.DAT").c_str(), 0755), 0); },
                   5, "korvconv: @/CENSOR.DAT: access denied (run-time error 5)\n"});
  cases.push_back({"read_only_dat", kSampleCfg,
                   [](const AddonDir& d) { d.Write("KORVELLA.DAT", "earlier\r\n", 0444); }, 5,
                   "korvconv: @/KORVELLA.DAT: access denied (run-time error 5)\n" +
                       LockLeft("KORVELLA.DAX")});
  cases.push_back({"directory_at_the_read_lock", kSampleCfg,
                   [](const AddonDir& d) { ASSERT_EQ(::mkdir(d.File("KORVELLA.CFX").c_str(), 0755), 0); },
                   5,
                   "korvconv: @/KORVELLA.CFX: access denied (run-time error 5)\n"});
  cases.push_back({"directory_at_the_write_lock", kSampleCfg,
                   [](const AddonDir& d) { ASSERT_EQ(::mkdir(d.File("KORVELLA.DAX").c_str(), 0755), 0); },
                   5,
                   "korvconv: @/KORVELLA.DAX: access denied (run-time error 5)\n"});
  // A stale lock file that cannot be removed: after the three seconds its
  // deletion fails.
  cases.push_back({"read_only_stale_lock", kSampleCfg,
                   [](const AddonDir& d) { d.Write("KORVELLA.CFX", "", 0444); }, 5,
                   "korvconv: @/KORVELLA.CFX: access denied (run-time error 5)\n"});
  cases.push_back({"config_is_a_directory", "",
                   [](const AddonDir& d) {
                     ::unlink(d.File("KORVELLA.CFG").c_str());
                     ASSERT_EQ(::mkdir(d.File("KORVELLA.CFG").c_str(), 0755), 0);
                   },
                   5,
                   "korvconv: @/KORVELLA.CFG: access denied (run-time error 5)\n" +
                       LockLeft("KORVELLA.CFX")});
  cases.push_back({"censor_list_is_a_directory", kSampleCfg,
                   [](const AddonDir& d) { ASSERT_EQ(::mkdir(d.File("censor.dat").c_str(), 0755), 0); },
                   5, "korvconv: @/censor.dat: access denied (run-time error 5)\n"});
  cases.push_back({"missing_config", "",
                   [](const AddonDir& d) { ::unlink(d.File("KORVELLA.CFG").c_str()); }, 1,
                   "korvconv: @/KORVELLA.CFG: not found; name the add-on's directory with korvconv -C "
                   "DIR, or copy korvconv into it\n",
                   "korvconv: @/KORVELLA.CFG: not found; the directory named with -C holds no "
                   "KORVELLA.CFG\n"});
  return cases;
}

// The run's standard output, minus its place code: what the run showed
// before this change as well.
std::string WithoutPlace(const std::string& out) {
  return std::regex_replace(out, std::regex("Runtime error (\\d{3}) at [0-9A-F]{4}:[0-9A-F]{4}\\."),
                            "Runtime error $1 at SSSS:OOOO.");
}

class RunErrorDiagnostic : public testing::TestWithParam<Failure> {};

// Through the program's own directory and through -C alike: the line names
// the file as the screen does (a missing KORVELLA.CFG: with -C, that the
// named directory lacks it), and standard output is the same either way.
TEST_P(RunErrorDiagnostic, NamesTheFileTheLineAndTheValue) {
  const Failure& c = GetParam();
  std::string outputs[2];
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "with -C" : "from the program's directory");
    AddonDir dir;
    dir.Write("KORVELLA.CFG", c.cfg);
    if (c.plant != nullptr) c.plant(dir);
    AddonDir elsewhere;
    const std::string program = named ? elsewhere.InstallProgram() : dir.InstallProgram();
    const std::vector<std::string> args =
        named ? std::vector<std::string>{"-C", dir.path()} : std::vector<std::string>{};
    const RunResult r = RunPiped(program, elsewhere.path(), "sysop\n\n", {}, testsupport::kGuardMs / 1000, args);
    EXPECT_EQ(r.exitCode, c.code) << r.out;
    EXPECT_EQ(r.err, Expand(named && !c.errWithC.empty() ? c.errWithC : c.err, dir.path()));
    if (c.code != 1) {
      EXPECT_TRUE(std::regex_search(r.out, std::regex("Runtime error \\d{3} at [0-9A-F]{4}:[0-9A-F]{4}\\.\n$")))
          << r.out;
    }
    // The screen names the directory it works on.
    outputs[named ? 1 : 0] = ReplaceAll(WithoutPlace(r.out), dir.path(), "@");
  }
  EXPECT_EQ(outputs[0], outputs[1]) << "-C changed what standard output shows";
}

INSTANTIATE_TEST_SUITE_P(ConfigFiles, RunErrorDiagnostic, testing::ValuesIn(Failures()),
                         [](const testing::TestParamInfo<Failure>& p) { return std::string(p.param.name); });

// What the line of a lock file left promises: the next run waits for it
// and then takes it over, and converts.
TEST(RunErrorDiagnostic, TheLockFileLeftIsTakenOverByTheNextRun) {
  AddonDir dir;
  dir.Write("KORVELLA.CFG", SampleWithLine(7, "12x"));
  const std::string program = dir.InstallProgram();
  const RunResult failed = RunPiped(program, dir.path(), "sysop\n\n");
  ASSERT_EQ(failed.exitCode, 106) << failed.out;
  ASSERT_EQ(failed.err, Expand(BadNumber(7, "12x"), dir.path()));
  ASSERT_TRUE(dir.Has("KORVELLA.CFX"));

  dir.Write("KORVELLA.CFG", kSampleCfg);
  const auto start = std::chrono::steady_clock::now();
  const RunResult next = RunPiped(program, dir.path(), "sysop\n\n");
  const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(next.exitCode, 0) << next.out << next.err;
  EXPECT_EQ(next.err, "");
  EXPECT_GE(waited.count(), 3.0) << "the left lock file was not waited for";
  EXPECT_FALSE(dir.Has("KORVELLA.CFX"));
  EXPECT_TRUE(dir.Has("KORVELLA.DAT"));
}

// A sysop whose standard error is the terminal sees the line below the
// screen's last one, after the run-time error line.
TEST(RunErrorDiagnosticOnATerminal, ComesAfterTheScreenAndTheErrorLine) {
  AddonDir dir;
  dir.Write("KORVELLA.CFG", SampleWithLine(7, "12x"));
  const std::string program = dir.InstallProgram();
  testsupport::VtermPty term(25, 80);
  ASSERT_TRUE(term.Start({program}, dir.path()));
  ASSERT_TRUE(term.WaitExit());
  EXPECT_EQ(term.ExitCode(), 106);
  int errorRow = 0;
  for (int row = 1; row <= term.Rows(); ++row) {
    if (term.RowText(row).starts_with("Runtime error 106 at ")) errorRow = row;
  }
  ASSERT_GT(errorRow, 1) << term.ScreenText();
  EXPECT_EQ(term.RowText(errorRow - 1), "  Creating file:  " + dir.File("KORVELLA.DAT"));
  // Each line wraps at the terminal's edge like any other; the one of the
  // lock file left follows the one that says why.
  std::string left = Expand(LockLeft("KORVELLA.CFX"), dir.path());
  left.pop_back();
  int next = errorRow + 1;
  for (const std::string& line :
       {"korvconv: " + dir.File("KORVELLA.CFG") + ":7: \"12x\" is not a number (run-time error 106)",
        left}) {
    const int rows = static_cast<int>((line.size() + 79) / 80);
    std::string shown;
    for (int row = next; row < next + rows; ++row) {
      shown += term.RowText(row);
      if (row < next + rows - 1) shown.resize(shown.size() + 80 - term.RowText(row).size(), ' ');
    }
    EXPECT_EQ(shown, line) << term.ScreenText();
    next += rows;
  }
  EXPECT_EQ(term.CursorRow(), next);
  EXPECT_EQ(term.CursorColumn(), 1);
}

}  // namespace
