// --help (-h) and --version through the real binary: what reaches standard
// output, the exit code, and that no file and no screen is touched.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "converter/info_options.h"
#include "tests/support/addon_dir.h"
#include "tests/support/vterm_pty.h"

namespace {

using testsupport::AddonDir;
using testsupport::RunPiped;
using testsupport::RunResult;

// Runs program in cwd on a pseudo-terminal, as a sysop types it.
RunResult RunOnTerminal(const std::string& program, const std::string& option,
                        const std::string& cwd) {
  testsupport::VtermPty term(25, 80);
  RunResult run;
  if (!term.Start({program, option}, cwd) || !term.WaitExit()) return run;
  run.exitCode = term.ExitCode();
  run.signal = term.TermSignal();
  run.out = term.Output();
  return run;
}

// Every entry with its size, mode and times: what a run must leave alone.
std::map<std::string, std::string> Snapshot(const AddonDir& dir) {
  std::map<std::string, std::string> entries;
  for (const std::string& name : dir.Entries()) {
    struct stat st {};
    lstat(dir.File(name).c_str(), &st);
    entries[name] = std::to_string(st.st_size) + " " + std::to_string(st.st_mode) + " " +
                    std::to_string(st.st_mtim.tv_sec) + "." +
                    std::to_string(st.st_mtim.tv_nsec) + " " +
                    std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec);
  }
  return entries;
}

const char kConfig[] =
    "Test BBS\r\nC:\\LORD\\\r\nOwner\r\nReal Name\r\n7\r\n2\r\n100\r\n200\r\n3\r\n4\r\n11\r\n"
    "C:\\LORD\\KORV\\\r\n";

std::string ExpectedOutput(const std::string& option) {
  if (option == "--version") return "korvconv v1.00\n";
  return std::string(korvconv::HelpText());
}

// An add-on directory where a conversion would read, lock and replace files.
void FillAddonDir(const AddonDir& dir) {
  dir.Write("KORVELLA.CFG", kConfig);
  dir.Write("KORVELLA.DAT", "an earlier conversion\r\n");
}

// What a terminal shows of text written to it: LF becomes CR LF.
std::string AsOnTerminal(const std::string& text) {
  std::string shown;
  for (char c : text) {
    if (c == '\n') shown += '\r';
    shown += c;
  }
  return shown;
}

// Through a pipe and on a terminal alike: the text alone, exit code 0, and
// nothing drawn (no clearing, no colours) and no file touched.
TEST(InfoOptions, PrintTheirTextExitZeroAndTouchNoFile) {
  AddonDir dir;
  const std::string program = dir.InstallProgram();
  FillAddonDir(dir);
  const auto before = Snapshot(dir);
  for (const std::string option : {"--version", "--help", "-h"}) {
    for (const bool onTerminal : {false, true}) {
      SCOPED_TRACE(option + (onTerminal ? " on a terminal" : " through a pipe"));
      const RunResult run = onTerminal ? RunOnTerminal(program, option, dir.path())
                                       : RunPiped(program, dir.path(), "", {}, 30, {option});
      EXPECT_EQ(run.exitCode, 0);
      EXPECT_EQ(run.out, onTerminal ? AsOnTerminal(ExpectedOutput(option))
                                    : ExpectedOutput(option));
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(Snapshot(dir), before);
    }
  }
}

// Every other command line is the program's ordinary run, which ignores its
// arguments: in a directory without KORVELLA.CFG that ends with exit code 1.
TEST(InfoOptions, EveryOtherCommandLineRunsTheConversion) {
  AddonDir dir;
  const std::string program = dir.InstallProgram();
  const std::vector<std::vector<std::string>> commandLines = {
      {"--help", "x"}, {"x", "--version"}, {"-h", "x"}, {"--HELP"}, {"--version="}, {"help"}, {""},
  };
  for (const auto& args : commandLines) {
    std::string shown;
    for (const std::string& a : args) shown += "[" + a + "]";
    SCOPED_TRACE(shown);
    const RunResult run = RunPiped(program, dir.path(), "", {}, 30, args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.out.find("KORVELLA.CFG is missing from this directory."), std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("Usage: korvconv"), std::string::npos);
  }
}

}  // namespace
