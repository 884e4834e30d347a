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
  const char* lockLeft;      // a run-time error leaves its lock file on disk, and says so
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
                "korvconv: @\\KORVELLA.CFG:5: \"12x\" is not a number (run-time error 106)\r\n"
                "korvconv: @\\KORVELLA.CFX: the lock file is left behind; the next run takes it "
                "over after about 3 seconds\r\n"},
        RunCase{"read_only_dat_ends_with_5_and_stands", kSampleCfg.c_str(), "old", true, 5,
                "old", "Runtime error 005 at ", "KORVELLA.DAX",
                "korvconv: @\\KORVELLA.DAT: access denied (run-time error 5)\r\n"
                "korvconv: @\\KORVELLA.DAX: the lock file is left behind; the next run takes it "
                "over after about 3 seconds\r\n"}),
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

// A run takes only the keys it uses from a file or a pipe it shares with
// the next program, as on Linux: each of two runs gets its own handle and
// key, and what is left stays for the next reader.
TEST(SharedInput, EachRunTakesOnlyTheKeysItUses) {
  const std::string answers = "alpha\r\n\r\nbravo\r\n\r\nleft over\r\n";
  for (const bool fromFile : {true, false}) {
    SCOPED_TRACE(fromFile ? "a file" : "a pipe");
    ScratchDir a;
    ScratchDir b;
    a.Write("KORVELLA.CFG", kSampleCfg);
    b.Write("KORVELLA.CFG", kSampleCfg);
    const auto program = a / "KORVCONV.EXE";
    std::filesystem::copy_file(KORVCONV_EXE, program);
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE in = INVALID_HANDLE_VALUE;
    if (fromFile) {
      const std::wstring path = std::filesystem::path(b.Write("answers", answers)).wstring();
      in = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, &inherit, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    } else {
      HANDLE write = nullptr;
      ASSERT_TRUE(::CreatePipe(&in, &write, &inherit, 0));
      DWORD written = 0;
      ::WriteFile(write, answers.data(), static_cast<DWORD>(answers.size()), &written, nullptr);
      ::CloseHandle(write);
    }
    ASSERT_NE(in, INVALID_HANDLE_VALUE);
    for (const ScratchDir* dir : {&a, &b}) {
      win32test::ChildRun how;
      how.args = {"-C", dir->path()};
      how.sharedInput = in;
      const win32test::ChildResult r = win32test::RunChild(program, "", dir->path(), how);
      EXPECT_EQ(r.exitCode, 0) << r.output << r.error;
    }
    std::string rest(64, '\0');
    DWORD got = 0;
    ::ReadFile(in, rest.data(), static_cast<DWORD>(rest.size()), &got, nullptr);
    rest.resize(got);
    ::CloseHandle(in);
    EXPECT_NE(a.Read("KORVELLA.DAT").find("\r\nALPHA\r\n"), std::string::npos) << a.Read("KORVELLA.DAT");
    EXPECT_NE(b.Read("KORVELLA.DAT").find("\r\nBRAVO\r\n"), std::string::npos) << b.Read("KORVELLA.DAT");
    EXPECT_EQ(rest, "left over\r\n");
  }
}

// Forty runs on one add-on directory at once, as forty nodes of a BBS
// might: each waits its turn at both lock files, none for ever (the wait's
// looks open no lock file, so none keeps a holder's removal pending, and a
// takeover deletes the stale file it saw and nothing newer), and
// KORVELLA.DAT is one whole file of theirs, with nothing left beside it.
class PeersOnOneDirectory : public testing::Test {
 protected:
  static constexpr std::size_t kPeers = 40;
  // A last guard far above any real run: the whole test takes seconds.
  static constexpr int kGuardMs = 60000;

  void SetUp() override {
    dir_.Write("KORVELLA.CFG", kSampleCfg);
    std::filesystem::copy_file(KORVCONV_EXE, dir_ / "KORVCONV.EXE");
    for (std::size_t i = 0; i < kPeers; ++i) {
      handles_.push_back(std::string("node") + static_cast<char>('a' + i / 26) +
                         static_cast<char>('a' + i % 26));
    }
    results_.resize(kPeers);
  }

  // Starts the runs from `first` on, each in a thread of its own; with `go`,
  // each gets its keys only once that event is set, and sets its event of
  // ready_ when it shows the prompt.
  void StartPeers(std::size_t first, HANDLE go = nullptr) {
    for (std::size_t i = first; i < kPeers; ++i) {
      win32test::ChildRun how{{}, {}, kGuardMs};
      if (go != nullptr) how = {{}, {}, kGuardMs, ready_[i], kPrompt, go};
      peers_.emplace_back([this, i, how] {
        results_[i] = win32test::RunChild(dir_ / "KORVCONV.EXE", handles_[i] + "\r\n\r\n",
                                          elsewhere_.path(), how);
      });
    }
  }

  static constexpr const char* kPrompt = "Enter your Sysop Handle";
  HANDLE NewEvent() {
    events_.push_back(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    return events_.back();
  }
  void TearDown() override {
    for (const HANDLE e : events_) ::CloseHandle(e);
  }

  void JoinPeers() {
    for (std::thread& peer : peers_) peer.join();
  }

  // KORVELLA.DAT is the sample's file with one node's handle on line 3, and
  // nothing else is left.
  void ExpectOneWholeFile() {
    const std::string dat = dir_.Read("KORVELLA.DAT");
    const std::size_t third = dat.find("\r\n", dat.find("\r\n") + 2) + 2;
    const std::string handle = dat.substr(third, dat.find("\r\n", third) - third);
    std::string expected = kSampleDat;
    expected.replace(expected.find("SYSOP"), 5, handle);
    EXPECT_EQ(dat, expected);
    EXPECT_EQ(handle.rfind("NODE", 0), 0u) << handle;
  }

  ScratchDir dir_;
  const ScratchDir elsewhere_;
  std::vector<std::string> handles_;
  std::vector<win32test::ChildResult> results_;
  std::vector<std::thread> peers_;
  std::vector<HANDLE> ready_;
  std::vector<HANDLE> events_;
};

TEST_F(PeersOnOneDirectory, FortyRunsAllFinishAndLeaveOneWholeFile) {
  StartPeers(0);
  JoinPeers();
  for (std::size_t i = 0; i < kPeers; ++i) {
    EXPECT_EQ(results_[i].exitCode, 0) << handles_[i] << ": " << results_[i].output << results_[i].error;
  }
  ExpectOneWholeFile();
  EXPECT_EQ(dir_.Entries(),
            (std::vector<std::string>{"KORVCONV.EXE", "KORVELLA.CFG", "KORVELLA.DAT"}));
}

// One of them is held up in its write for longer than the stale timeout (a
// slow share), holding the lock of KORVELLA.DAT while the others, all at
// the prompt, get their keys at once and wait for it together: one of them
// takes the lock over, the others follow in turn, and the one held up
// gives up at its commit, leaving their file.
TEST_F(PeersOnOneDirectory, OneHeldUpInItsWriteIsTakenOverAndTheRestAllFinish) {
  std::filesystem::create_directory(dir_ / "slow");
  std::filesystem::copy_file(KORVCONV_FAULT_EXE, dir_ / "slow" / "KORVCONV.EXE");
  for (std::size_t i = 0; i < kPeers; ++i) ready_.push_back(NewEvent());
  const HANDLE goSlow = NewEvent();
  const HANDLE goRest = NewEvent();
  std::thread slow([this, goSlow] {
    results_[0] = win32test::RunChild(
        dir_ / "slow" / "KORVCONV.EXE", handles_[0] + "\r\n\r\n", elsewhere_.path(),
        {{"-C", dir_.path()}, {"KORV_WRITE_DELAY_MS=4000"}, kGuardMs, ready_[0], kPrompt, goSlow});
  });
  StartPeers(1, goRest);
  const bool allAtThePrompt =
      ::WaitForMultipleObjects(static_cast<DWORD>(kPeers), ready_.data(), TRUE, kGuardMs) ==
      WAIT_OBJECT_0;
  // The one held up first, until it holds the lock and writes its
  // temporary file; then all the others at once.
  ::SetEvent(goSlow);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGuardMs);
  bool writing = false;
  while (allAtThePrompt && !writing && std::chrono::steady_clock::now() < deadline) {
    for (const std::string& name : dir_.Entries()) writing = writing || name.rfind(".korvconv-", 0) == 0;
    if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::SetEvent(goRest);
  JoinPeers();
  slow.join();
  ASSERT_TRUE(allAtThePrompt) << "not every run came to the prompt";
  ASSERT_TRUE(writing) << "the held-up run never wrote: " << results_[0].output << results_[0].error;
  for (std::size_t i = 1; i < kPeers; ++i) {
    EXPECT_EQ(results_[i].exitCode, 0) << handles_[i] << ": " << results_[i].output << results_[i].error;
  }
  EXPECT_EQ(results_[0].exitCode, 5) << results_[0].output << results_[0].error;
  EXPECT_NE(results_[0].error.find("KORVELLA.DAX: another program took this lock over"),
            std::string::npos)
      << results_[0].error;
  ExpectOneWholeFile();
  EXPECT_EQ(dir_.Entries(),
            (std::vector<std::string>{"KORVCONV.EXE", "KORVELLA.CFG", "KORVELLA.DAT", "slow"}));
}

}  // namespace
