// Hostile inputs to the real program, run through pipes: configuration files
// that are no files, hold no text, hold binary bytes or are huge, program
// directories with names too long to hold, and a censor list that is a
// directory. Each ends with the converted file or a clear run-time error
// line, never a crash, a hang or a file touched that should not be.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/addon_dir.h"
#include "tests/support/sample_config.h"

namespace {

using testsupport::AddonDir;
using testsupport::kSampleCfg;
using testsupport::kSampleDat;
using testsupport::RunPiped;
using testsupport::RunResult;
namespace fs = std::filesystem;

const char* const kTyped = "sysop\n\n";

std::string Crlf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

// What standard error says of the lock file a run-time error left behind.
std::string LockLeftLine(const std::string& lockFile) {
  return "korvconv: " + lockFile +
         ": the lock file is left behind; the next run takes it over after about 3 seconds\n";
}

// The run ended by the exit sequence with this run-time error, as its last
// line, and standard error says why in one line of its own, followed by the
// line of the lock file it left, if it held one (`lockLeft`).
testing::AssertionResult EndsWithRunError(const RunResult& r, int code,
                                          const std::string& lockLeft = {}) {
  if (r.signal != 0) return testing::AssertionFailure() << "killed by signal " << r.signal;
  const std::string because = " (run-time error " + std::to_string(code) + ")\n";
  const std::string left = lockLeft.empty() ? std::string() : LockLeftLine(lockLeft);
  const std::string why = r.err.substr(0, r.err.size() - std::min(left.size(), r.err.size()));
  if (!r.err.ends_with(left) || why.rfind("korvconv: ", 0) != 0 ||
      why.find('\n') != why.size() - 1 || !why.ends_with(because)) {
    return testing::AssertionFailure() << "standard error: " << r.err;
  }
  char expected[64];
  std::snprintf(expected, sizeof expected, "Runtime error %03d at [0-9A-F]{4}:[0-9A-F]{4}\\.\n$",
                code);
  if (r.exitCode != code || !std::regex_search(r.out, std::regex(expected))) {
    return testing::AssertionFailure() << "exit " << r.exitCode << ", output ends: "
                                       << r.out.substr(r.out.size() > 200 ? r.out.size() - 200 : 0);
  }
  return testing::AssertionSuccess();
}

// Test names from the cases' own.
const auto CaseName = [](const auto& param_info) { return std::string(param_info.param.name); };

bool Shows(const RunResult& r, const std::string& text) { return r.out.find(text) != std::string::npos; }

// --- KORVELLA.CFG that is not a regular file --------------------------------

struct PlantedEntry {
  const char* name;
  void (*plant)(const std::string& path);
  int error;
  const char* why;  // what standard error says of KORVELLA.CFG
};

// Failure messages name the case as its test name does.
void PrintTo(const PlantedEntry& c, std::ostream* os) { *os << c.name; }

const PlantedEntry kNotAFile[] = {
    {"directory", [](const std::string& p) { ASSERT_EQ(::mkdir(p.c_str(), 0755), 0); }, 5,
     "access denied"},
    {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, 5,
     "access denied"},
    // A device would never end: it is refused like the FIFO.
    {"link_to_a_device", [](const std::string& p) { ASSERT_EQ(::symlink("/dev/zero", p.c_str()), 0); }, 5,
     "access denied"},
    {"dangling_link", [](const std::string& p) { ASSERT_EQ(::symlink("no-such-file", p.c_str()), 0); }, 2,
     "file not found"},
};

class ConfigNotAFile : public testing::TestWithParam<PlantedEntry> {};

TEST_P(ConfigNotAFile, EndsAtTheOpenWithTheLockLeftAndNoNewFile) {
  AddonDir dir;
  GetParam().plant(dir.File("KORVELLA.CFG"));
  const RunResult r = RunPiped(dir.InstallProgram(), dir.path(), kTyped, {}, testsupport::kGuardMs / 1000);
  EXPECT_TRUE(EndsWithRunError(r, GetParam().error, dir.File("KORVELLA.CFX")));
  EXPECT_EQ(r.err, "korvconv: " + dir.File("KORVELLA.CFG") + ": " + GetParam().why +
                       " (run-time error " + std::to_string(GetParam().error) + ")\n" +
                       LockLeftLine(dir.File("KORVELLA.CFX")));
  EXPECT_TRUE(Shows(r, "Located KORVELLA.CFG File.")) << r.out;
  EXPECT_FALSE(Shows(r, "Sysop Handle")) << "the prompt comes after the read";
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"KORVELLA.CFG", "KORVELLA.CFX", "korvconv"}));
}

INSTANTIATE_TEST_SUITE_P(Planted, ConfigNotAFile, testing::ValuesIn(kNotAFile), CaseName);

// --- KORVELLA.CFG with odd contents that still reads -----------------------

std::string Repeated(const std::string& piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

struct OddContents {
  const char* name;
  std::string cfg;
  std::string dat;
};

// Failure messages name the case as its test name does.
void PrintTo(const OddContents& c, std::ostream* os) { *os << c.name; }

std::vector<OddContents> OddCases() {
  const std::string nul(1, '\0');
  return {
      {"empty_file_gives_empty_texts_and_zeros", "",
       Crlf({"", "", "SYSOP", "", "", "", "0", "0", "0", "0", "0", "0", "0"})},
      {"nul_bytes_are_text_and_blanks_before_a_number",
       Crlf({"Iron" + nul + "hold", "L", nul + "O", "R" + nul, nul + nul + "7", "2", "3", "4", "5",
             "6", "11", nul}),
       Crlf({"L", nul, "SYSOP", "Iron" + nul + "hold", nul + "O", "R" + nul, "7", "11", "2", "4", "3",
             "5", "6"})},
      {"ten_megabyte_first_line_keeps_its_first_50",
       std::string(10 << 20, 'B') + "\r\n" + kSampleCfg.substr(kSampleCfg.find("\r\n") + 2),
       Crlf({"C:\\DOORS\\LORD\\", "C:\\DOORS\\LORD\\KORVELLA\\", "SYSOP", std::string(50, 'B'),
             "Ravenshadow", "Marta Okonkwo", "7", "11", "2", "1234567", "125000", "42", "1500"})},
      {"million_empty_lines_before_a_number_are_passed_over",
       Crlf({"Ironhold Keep BBS", "C:\\DOORS\\LORD\\", "Ravenshadow", "Marta Okonkwo"}) +
           Repeated("\r\n", 1'000'000) +
           Crlf({"7", "2", "125000", "1234567", "42", "1500", "11", "C:\\DOORS\\LORD\\KORVELLA\\"}),
       kSampleDat},
  };
}

class ConfigOddContents : public testing::TestWithParam<OddContents> {};

TEST_P(ConfigOddContents, ConvertsAsTheReadingRulesSay) {
  AddonDir dir;
  dir.Write("KORVELLA.CFG", GetParam().cfg);
  const RunResult r = RunPiped(dir.InstallProgram(), dir.path(), kTyped);
  ASSERT_EQ(r.signal, 0);
  ASSERT_EQ(r.err, "");
  ASSERT_EQ(r.exitCode, 0) << r.out.substr(r.out.size() > 300 ? r.out.size() - 300 : 0);
  EXPECT_EQ(dir.Read("KORVELLA.DAT"), GetParam().dat);
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"KORVELLA.CFG", "KORVELLA.DAT", "korvconv"}));
}

INSTANTIATE_TEST_SUITE_P(Odd, ConfigOddContents, testing::ValuesIn(OddCases()), CaseName);

// --- binary garbage ---------------------------------------------------------

std::string RandomBytes(std::mt19937& random, std::size_t n, std::string_view excluded = {}) {
  std::uniform_int_distribution<int> byte(0, 255);
  std::string out;
  while (out.size() < n) {
    const char c = static_cast<char>(byte(random));
    if (excluded.find(c) == std::string_view::npos) out += c;
  }
  return out;
}

TEST(ConfigGarbage, RandomBytesEndIn106OrAConversionNeverACrash) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    std::mt19937 random(seed);
    AddonDir dir;
    const std::string cfg = RandomBytes(random, 4096);
    dir.Write("KORVELLA.CFG", cfg);
    const RunResult r = RunPiped(dir.InstallProgram(), dir.path(), kTyped);
    ASSERT_EQ(r.signal, 0) << "seed " << seed;
    if (r.exitCode == 0) {
      ASSERT_EQ(r.err, "") << "seed " << seed;
      EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"KORVELLA.CFG", "KORVELLA.DAT", "korvconv"}));
    } else {
      EXPECT_TRUE(EndsWithRunError(r, 106, dir.File("KORVELLA.CFX"))) << "seed " << seed;
      EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"KORVELLA.CFG", "KORVELLA.CFX", "korvconv"}));
    }
    EXPECT_EQ(dir.Read("KORVELLA.CFG"), cfg);
  }
}

TEST(ConfigGarbage, BinaryTextFieldsAreCarriedOverByteForByte) {
  // Every byte but the line ends and Ctrl-Z, colour codes and tildes
  // included: the screen takes the codes, the file keeps them.
  std::mt19937 random(7);
  const std::string excluded("\r\n\x1a", 3);
  std::vector<std::string> text;
  for (const std::size_t bound : {50u, 100u, 20u, 50u, 100u}) {
    text.push_back(RandomBytes(random, bound, excluded));
  }
  AddonDir dir;
  dir.Write("KORVELLA.CFG", Crlf({text[0], text[1], text[2], text[3], "1", "2", "3", "4", "5", "6",
                                  "7", text[4]}));
  const RunResult r = RunPiped(dir.InstallProgram(), dir.path(), kTyped);
  ASSERT_EQ(r.signal, 0);
  ASSERT_EQ(r.err, "");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(dir.Read("KORVELLA.DAT"),
            Crlf({text[1], text[4], "SYSOP", text[0], text[2], text[3], "1", "7", "2", "4", "3", "5", "6"}));
}

// --- where the program lives -----------------------------------------------

// A directory below root whose path, with its trailing '/', has exactly
// `length` characters.
std::string DeepDirectory(const std::string& root, std::size_t length) {
  std::string path = root;
  while (path.size() + 1 < length) {
    const std::size_t room = length - path.size() - 2;  // a '/' before the name and one after
    path.append(1, '/').append(room > 100 ? 60 : room, 'd');
    fs::create_directory(path);
  }
  return path + "/";
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}


struct DirectoryCase {
  const char* name;
  std::size_t length;  // of the program's directory, trailing '/' included
  int exitCode;
};

// Failure messages name the case as its test name does.
void PrintTo(const DirectoryCase& c, std::ostream* os) { *os << c.name; }

class ProgramDirectory : public testing::TestWithParam<DirectoryCase> {};

TEST_P(ProgramDirectory, ConvertsThereOrEndsWith3TouchingNothing) {
  AddonDir root;  // the current directory of the run, with decoys to take by mistake
  root.Write("KORVELLA.CFG", "decoy\r\n");
  fs::create_directory(root.File("censor.dat"));  // would end the run with 5 if read
  const std::string dir = DeepDirectory(root.path(), GetParam().length);
  ASSERT_EQ(dir.size(), GetParam().length);
  // A copy, not a link: the program's own path must be the deep one.
  const std::string program = dir + "korvconv";
  fs::copy_file(root.InstallProgram(), program);
  fs::remove(root.File("korvconv"));
  WriteFile(dir + "KORVELLA.CFG", kSampleCfg);
  WriteFile(dir + "KORVELLA.DAT", "earlier\r\n");

  const RunResult r = RunPiped(program, root.path(), kTyped);
  if (GetParam().exitCode == 0) {
    ASSERT_EQ(r.err, "");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(testsupport::FileContents(dir + "KORVELLA.DAT"), kSampleDat);
  } else {
    EXPECT_TRUE(EndsWithRunError(r, GetParam().exitCode));
    EXPECT_NE(r.err.find("the program's directory has a name too long"), std::string::npos) << r.err;
    EXPECT_FALSE(Shows(r, "Located KORVELLA.CFG")) << r.out;
    EXPECT_EQ(testsupport::FileContents(dir + "KORVELLA.DAT"), "earlier\r\n");
  }
  EXPECT_EQ(testsupport::FileContents(dir + "KORVELLA.CFG"), kSampleCfg);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"KORVELLA.CFG", "KORVELLA.DAT", "korvconv"}));
  EXPECT_EQ(root.Read("KORVELLA.CFG"), "decoy\r\n");
  EXPECT_FALSE(root.Has("KORVELLA.DAT"));
  EXPECT_FALSE(root.Has("KORVELLA.CFX"));
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, ProgramDirectory,
    testing::Values(DirectoryCase{"names_beyond_79_characters_work", 100, 0},
                    DirectoryCase{"directory_of_128_characters_works", 128, 0},
                    DirectoryCase{"directory_of_129_characters_is_error_3", 129, 3},
                    DirectoryCase{"path_too_long_for_a_string_is_error_3", 300, 3}),
    CaseName);

// --- censor.dat -------------------------------------------------------------

TEST(CensorList, ADirectoryEndsTheRunBeforeTheBanner) {
  AddonDir dir;
  dir.Write("KORVELLA.CFG", kSampleCfg);
  ASSERT_EQ(::mkdir(dir.File("censor.dat").c_str(), 0755), 0);
  const RunResult r = RunPiped(dir.InstallProgram(), dir.path(), kTyped);
  EXPECT_TRUE(EndsWithRunError(r, 5));
  EXPECT_EQ(r.err, "korvconv: " + dir.File("censor.dat") + ": access denied (run-time error 5)\n");
  EXPECT_FALSE(Shows(r, "Running Korvella")) << r.out;
  EXPECT_EQ(dir.Read("KORVELLA.CFG"), kSampleCfg);
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"KORVELLA.CFG", "censor.dat", "korvconv"}));
}

}  // namespace
