// Whole runs of korvconv.exe, started as Windows starts a program from a
// batch file: input through a pipe, checked by the exit code and by the
// bytes of the files it leaves behind.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/win32/child_run.h"
#include "tests/support/sample_config.h"
#include "tests/support/scratch_dir.h"

namespace {

using testsupport::kSampleCfg;
// What the Linux build writes for the sample and the handle "Sysop".
using testsupport::kSampleDat;
using testsupport::ScratchDir;

struct RunCase {
  const char* name;
  const char* cfg;       // nullptr: no KORVELLA.CFG
  const char* oldDat;    // nullptr: no earlier KORVELLA.DAT
  bool datReadOnly;
  int expectedExit;
  const char* expectedDat;  // nullptr: no KORVELLA.DAT afterwards
  const char* expectedLine;  // in the output
  const char* lockLeft;      // a run-time error leaves its lock file on disk
  const char* expectedError;  // the whole of standard error; "@" is the directory
};

// "@" in an expected text is the scratch directory.
std::string Expand(std::string text, const std::string& dir) {
  for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + dir.size())) {
    text.replace(at, 1, dir);
  }
  return text;
}
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class ConversionTest : public testing::TestWithParam<RunCase> {
 protected:
  win32test::ChildResult Run(const std::string& input) {
    const auto program = dir_ / "KORVCONV.EXE";
    std::filesystem::copy_file(KORVCONV_EXE, program);
    return win32test::RunChild(program, input, dir_.path());
  }
  ScratchDir dir_;
};

TEST_P(ConversionTest, EndsAsOnLinux) {
  const RunCase& c = GetParam();
  if (c.cfg != nullptr) dir_.Write("KORVELLA.CFG", c.cfg);
  if (c.oldDat != nullptr) dir_.Write("KORVELLA.DAT", c.oldDat);
  if (c.datReadOnly) testsupport::SetReadOnly(dir_ / "KORVELLA.DAT", true);
  const win32test::ChildResult result = Run("Sysop\r\n\r\n");
  EXPECT_EQ(result.exitCode, c.expectedExit) << result.output;
  if (c.expectedDat == nullptr) {
    EXPECT_FALSE(dir_.Has("KORVELLA.DAT"));
  } else {
    EXPECT_EQ(dir_.Read("KORVELLA.DAT"), c.expectedDat);
  }
  EXPECT_NE(result.output.find(c.expectedLine), std::string::npos) << result.output;
  EXPECT_EQ(result.error, Expand(c.expectedError, dir_.path()));
  // No temporary file is left, and no lock file but the one a run-time
  // error ended the run with.
  std::vector<std::string> expected = {"KORVCONV.EXE"};
  if (c.cfg != nullptr) expected.push_back("KORVELLA.CFG");
  if (c.lockLeft != nullptr) expected.push_back(c.lockLeft);
  if (c.expectedDat != nullptr) expected.push_back("KORVELLA.DAT");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(dir_.Entries(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ConversionTest,
    testing::Values(
        RunCase{"sample_gives_the_linux_bytes", kSampleCfg.c_str(), nullptr, false, 0,
                kSampleDat.c_str(), "Verified creation of your new KORVELLA.DAT file.", nullptr, ""},
        RunCase{"earlier_dat_is_replaced", kSampleCfg.c_str(), "old", false, 0,
                kSampleDat.c_str(), "Your Sysop Handle:     SYSOP", nullptr, ""},
        RunCase{"missing_cfg_ends_with_1", nullptr, nullptr, false, 1, nullptr,
                "The file KORVELLA.CFG is missing from this directory.", nullptr,
                "korvconv: @\\KORVELLA.CFG: not found; name the add-on's directory with korvconv -C "
                "DIR, or copy korvconv into it\r\n"},
        RunCase{"bad_number_ends_with_106", "B\r\nL\r\nO\r\nR\r\n12x\r\n", nullptr, false, 106,
                nullptr, "Runtime error 106 at ", "KORVELLA.CFX",
                "korvconv: @\\KORVELLA.CFG:5: \"12x\" is not a number (run-time error 106)\r\n"},
        RunCase{"read_only_dat_ends_with_5_and_stands", kSampleCfg.c_str(), "old", true, 5,
                "old", "Runtime error 005 at ", "KORVELLA.DAX",
                "korvconv: @\\KORVELLA.DAT: access denied (run-time error 5)\r\n"}),
    [](const testing::TestParamInfo<RunCase>& p) { return std::string(p.param.name); });

TEST_F(ConversionTest, TheDirectoryShownEndsWithABackslash) {
  dir_.Write("KORVELLA.CFG", kSampleCfg);
  const win32test::ChildResult result = Run("Sysop\r\n\r\n");
  const std::string dir = dir_.path() + "\\";
  EXPECT_NE(result.output.find("Looking in directory:  " + dir + "\n"), std::string::npos)
      << result.output;
}

// A directory whose name the code page cannot hold is one the program
// cannot name: it ends before any file is touched.
TEST_F(ConversionTest, ADirectoryNamedOutsideTheCodePageEndsWith3) {
  const auto inside = std::filesystem::path(dir_.path()) / L"\u20AC";
  std::filesystem::create_directory(inside);
  std::filesystem::copy_file(KORVCONV_EXE, inside / "KORVCONV.EXE");
  std::ofstream(inside / "KORVELLA.CFG", std::ios::binary) << kSampleCfg;
  const win32test::ChildResult result =
      win32test::RunChild(inside / "KORVCONV.EXE", "Sysop\r\n\r\n", inside);
  EXPECT_EQ(result.exitCode, 3) << result.output;
  EXPECT_NE(result.output.find("Runtime error 003 at "), std::string::npos) << result.output;
  EXPECT_FALSE(std::filesystem::exists(inside / "KORVELLA.DAT"));
}

// -C names the add-on's directory: the program, elsewhere, works there as
// if it were there, and a directory it cannot work on ends the run before
// anything is touched.
struct DirectoryCase {
  const char* name;
  std::vector<std::string> args;  // "@" is the add-on's directory, "#" its parent, "%" its name there
  bool fromParent;                // run in the parent directory, else in the program's
  int exitCode;
  const char* error;              // the whole of standard error
};
void PrintTo(const DirectoryCase& c, std::ostream* os) { *os << c.name; }

class DirectoryOptionTest : public testing::TestWithParam<DirectoryCase> {};

TEST_P(DirectoryOptionTest, WorksOnTheNamedDirectoryOrTouchesNothing) {
  const DirectoryCase& c = GetParam();
  ScratchDir addon;
  ScratchDir bin;
  addon.Write("KORVELLA.CFG", kSampleCfg);
  const auto program = bin / "KORVCONV.EXE";
  std::filesystem::copy_file(KORVCONV_EXE, program);
  const std::string& dir = addon.path();
  const std::filesystem::path parent = std::filesystem::path(dir).parent_path();
  std::vector<std::string> args;
  for (const std::string& a : c.args) {
    std::string arg = Expand(a, dir);
    if (arg == "#") arg = parent.string();
    if (arg == "%") arg = std::filesystem::path(dir).filename().string();
    args.push_back(arg);
  }
  const win32test::ChildResult result = win32test::RunChild(
      program, "Sysop\r\n\r\n", c.fromParent ? parent : std::filesystem::path(bin.path()), args);
  EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
  EXPECT_EQ(result.error, Expand(c.error, dir));
  EXPECT_EQ(bin.Entries(), std::vector<std::string>{"KORVCONV.EXE"});
  if (c.exitCode == 0) {
    EXPECT_EQ(addon.Read("KORVELLA.DAT"), kSampleDat);
    EXPECT_NE(result.output.find("Looking in directory:  " + dir + "\\\n"), std::string::npos)
        << result.output;
  } else {
    EXPECT_EQ(addon.Entries(), std::vector<std::string>{"KORVELLA.CFG"});
    EXPECT_EQ(result.output, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, DirectoryOptionTest,
    testing::Values(
        DirectoryCase{"C_absolute", {"-C", "@"}, false, 0, ""},
        DirectoryCase{"directory_equals_with_a_backslash", {"--directory=@\\"}, false, 0, ""},
        DirectoryCase{"directory_relative_to_the_current_one", {"--directory", "%"}, true, 0, ""},
        DirectoryCase{"a_second_C_is_taken_from_the_first", {"-C", "#", "-C", "%"}, false, 0, ""},
        DirectoryCase{"missing_directory", {"-C", "@\\nowhere"}, false, 3,
                      "korvconv: @\\nowhere: no such directory\r\n"},
        DirectoryCase{"a_file_as_the_directory", {"-C", "@\\KORVELLA.CFG"}, false, 3,
                      "korvconv: @\\KORVELLA.CFG: not a directory\r\n"},
        DirectoryCase{"C_alone", {"-C"}, false, 2,
                      "korvconv: option -C needs a directory\r\nUsage: korvconv [-C DIR | --directory=DIR]\r\n"}),
    [](const testing::TestParamInfo<DirectoryCase>& p) { return std::string(p.param.name); });

// A lock file left behind by a program that ended while holding it: the run
// waits the 55 ticks (3 s of the real clock), then takes it over.
TEST_F(ConversionTest, AStaleLockIsTakenOverAfter55Ticks) {
  dir_.Write("KORVELLA.CFG", kSampleCfg);
  dir_.Write("KORVELLA.CFX", "");
  const auto start = std::chrono::steady_clock::now();
  const win32test::ChildResult result = Run("Sysop\r\n\r\n");
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(dir_.Read("KORVELLA.DAT"), kSampleDat);
  EXPECT_FALSE(dir_.Has("KORVELLA.CFX"));
  EXPECT_GE(waited, std::chrono::milliseconds(3000));
}

// Forty runs on one add-on directory at once, as forty nodes of a BBS
// might: each waits its turn at both lock files, none for ever (the wait's
// looks open no lock file, so none keeps a holder's removal pending), and
// KORVELLA.DAT is one whole file of theirs, with nothing left beside it.
TEST(PeersOnOneDirectory, FortyRunsAllFinishAndLeaveOneWholeFile) {
  constexpr std::size_t kPeers = 40;
  ScratchDir dir;
  dir.Write("KORVELLA.CFG", kSampleCfg);
  std::filesystem::copy_file(KORVCONV_EXE, dir / "KORVCONV.EXE");
  const ScratchDir elsewhere;
  std::vector<std::string> handles;
  for (std::size_t i = 0; i < kPeers; ++i) {
    handles.push_back(std::string("node") + static_cast<char>('a' + i / 26) +
                      static_cast<char>('a' + i % 26));
  }
  std::vector<win32test::ChildResult> results(kPeers);
  std::vector<std::thread> peers;
  for (std::size_t i = 0; i < kPeers; ++i) {
    peers.emplace_back([&, i] {
      results[i] = win32test::RunChild(dir / "KORVCONV.EXE", handles[i] + "\r\n\r\n",
                                       elsewhere.path(), {{}, {}, 100000});
    });
  }
  for (std::thread& peer : peers) peer.join();
  for (std::size_t i = 0; i < kPeers; ++i) {
    EXPECT_EQ(results[i].exitCode, 0) << handles[i] << ": " << results[i].output << results[i].error;
  }
  // The sample's file with that node's handle in capitals on line 3.
  const std::string dat = dir.Read("KORVELLA.DAT");
  const std::size_t third = dat.find("\r\n", dat.find("\r\n") + 2) + 2;
  const std::string handle = dat.substr(third, dat.find("\r\n", third) - third);
  std::string expected = kSampleDat;
  expected.replace(expected.find("SYSOP"), 5, handle);
  EXPECT_EQ(dat, expected);
  EXPECT_EQ(handle.rfind("NODE", 0), 0u) << handle;
  EXPECT_EQ(dir.Entries(),
            (std::vector<std::string>{"KORVCONV.EXE", "KORVELLA.CFG", "KORVELLA.DAT"}));
}

}  // namespace
