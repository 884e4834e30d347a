// -C DIR and --directory through the real binary: a table of command lines,
// each with the exit code, standard error and the files it must leave in
// the add-on's directory, the program's own directory and the current one.
// The program lives in bin/, which holds no KORVELLA.CFG, so a run that
// looked there instead would end with 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/support/addon_dir.h"
#include "tests/support/sample_config.h"

namespace {

namespace fs = std::filesystem;
using testsupport::AddonDir;
using testsupport::kSampleCfg;
using testsupport::kSampleDat;
using testsupport::RunPiped;
using testsupport::RunResult;

constexpr const char* kEarlierDat = "earlier\r\n";
constexpr const char* kTooLong =
    "too long: the add-on's names take a directory of at most 128 characters, its final "
    "separator included";

// The lines of standard error after a -C or --directory without its DIR.
std::string UsageError(const std::string& option) {
  return "korvconv: option " + option + " needs a directory\n"
         "Usage: korvconv [-C DIR | --directory=DIR]\n";
}

// In the arguments and the expected texts: "@" is the scratch root (the
// current directory of every run), "@128" and "@129" the deep add-on
// directories whose full names with their '/' have that many characters.
struct CommandLine {
  const char* name;
  std::vector<std::string> args;
  int exitCode;
  std::string err;
  std::string converted;  // the directory whose KORVELLA.DAT is new, as the screen names it
};

void PrintTo(const CommandLine& c, std::ostream* os) { *os << c.name; }

class DirectoryOption : public testing::TestWithParam<CommandLine> {
 protected:
  void SetUp() override {
    root_ = fs::canonical(scratch_.path()).string();
    for (const char* dir : {"bin", "addon", "empty"}) fs::create_directory(root_ + "/" + dir);
    program_ = scratch_.InstallProgram("bin/korvconv");
    scratch_.Write("KORVELLA.CFG", "decoy\r\n");
    LayAddon(root_ + "/addon");
    fs::create_directory_symlink("addon", root_ + "/link");
    deep128_ = DeepDirectory("d", 128);
    deep129_ = DeepDirectory("e", 129);
  }

  // A directory below the root whose name with its '/' has `length`
  // characters, holding the sample.
  std::string DeepDirectory(const std::string& lead, std::size_t length) {
    std::string path = root_ + "/" + lead;
    fs::create_directory(path);
    while (path.size() + 1 < length) {
      const std::size_t name = std::min<std::size_t>(60, length - path.size() - 2);
      path.append(1, '/').append(name, 'd');
      fs::create_directory(path);
    }
    LayAddon(path);
    return path;
  }

  static void LayAddon(const std::string& dir) {
    std::ofstream(dir + "/KORVELLA.CFG", std::ios::binary) << kSampleCfg;
    std::ofstream(dir + "/KORVELLA.DAT", std::ios::binary) << kEarlierDat;
  }

  std::string Expand(std::string text) const {
    for (const auto& [token, value] : {std::pair{"@128", deep128_}, std::pair{"@129", deep129_},
                                       std::pair{"@", root_}}) {
      for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, at)) {
        text.replace(at, std::string(token).size(), value);
        at += value.size();
      }
    }
    return text;
  }

  static std::string Read(const std::string& path) { return testsupport::FileContents(path); }

  static std::vector<std::string> Entries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  AddonDir scratch_;
  std::string root_;
  std::string program_;
  std::string deep128_;
  std::string deep129_;
};

TEST_P(DirectoryOption, EndsAsItsCommandLineSaysAndLeavesOnlyItsFiles) {
  const CommandLine& c = GetParam();
  std::vector<std::string> args;
  for (const std::string& a : c.args) args.push_back(Expand(a));
  const RunResult r = RunPiped(program_, root_, "sysop\n\n", {}, 30, args);
  EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
  EXPECT_EQ(r.err, Expand(c.err));

  const std::string converted = Expand(c.converted);
  if (c.exitCode == 0 || c.exitCode == 1) {
    // The screen's rows joined, as a long name wraps at the 80th column.
    std::string rows = r.out;
    std::erase(rows, '\n');
    const std::string shown = converted.empty() ? root_ + "/bin/" : converted;
    EXPECT_NE(rows.find("Looking in directory:  " + shown + "     Searching for file:    " + shown +
                        "KORVELLA.CFG"),
              std::string::npos)
        << r.out;
  } else {
    EXPECT_EQ(r.out, "") << "a command line that cannot be followed draws no screen";
  }
  // Every add-on directory keeps its files; only the converted one has a new
  // KORVELLA.DAT, and no lock or temporary file is left anywhere.
  for (const std::string& dir : {root_ + "/addon/", deep128_ + "/", deep129_ + "/"}) {
    SCOPED_TRACE(dir);
    EXPECT_EQ(Entries(dir), (std::vector<std::string>{"KORVELLA.CFG", "KORVELLA.DAT"}));
    EXPECT_EQ(Read(dir + "KORVELLA.CFG"), kSampleCfg);
    EXPECT_EQ(Read(dir + "KORVELLA.DAT"), dir == converted ? kSampleDat : kEarlierDat);
  }
  EXPECT_EQ(Entries(root_ + "/bin"), (std::vector<std::string>{"korvconv"}));
  EXPECT_EQ(Entries(root_ + "/empty"), (std::vector<std::string>{}));
  EXPECT_EQ(Entries(root_),
            (std::vector<std::string>{"KORVELLA.CFG", "addon", "bin", "d", "e", "empty", "link"}));
  EXPECT_EQ(Read(root_ + "/KORVELLA.CFG"), "decoy\r\n");
}

// A program whose own directory is too long to name (error 3 without the
// option) still works on the directory -C names.
TEST_F(DirectoryOption, AProgramTooDeepToNameItsDirectoryWorksOnTheNamedOne) {
  const std::string deep = DeepDirectory("f", 300);
  const std::string program = deep + "/korvconv";
  fs::copy_file(program_, program);
  const RunResult r = RunPiped(program, root_, "sysop\n\n", {}, 30, {"-C", "addon"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Read(root_ + "/addon/KORVELLA.DAT"), kSampleDat);
  EXPECT_EQ(Read(deep + "/KORVELLA.DAT"), kEarlierDat);
  const RunResult without = RunPiped(program, root_, "sysop\n\n", {}, 30, {});
  EXPECT_EQ(without.exitCode, 3) << without.out;
}

const std::string kNotFoundInBin =
    "korvconv: @/bin/KORVELLA.CFG: not found; name the add-on's directory with korvconv -C DIR, "
    "or copy korvconv into it\n";

INSTANTIATE_TEST_SUITE_P(
    Lines, DirectoryOption,
    testing::Values(
        CommandLine{"C_absolute", {"-C", "@/addon"}, 0, "", "@/addon/"},
        CommandLine{"C_relative_to_the_current_directory", {"-C", "addon"}, 0, "", "@/addon/"},
        CommandLine{"C_joined_to_its_directory", {"-Caddon"}, 0, "", "@/addon/"},
        CommandLine{"directory_equals", {"--directory=@/addon/"}, 0, "", "@/addon/"},
        CommandLine{"directory_then_its_argument", {"--directory", "addon"}, 0, "", "@/addon/"},
        CommandLine{"dots_on_the_way_are_resolved", {"-C", "./empty/../addon/."}, 0, "", "@/addon/"},
        CommandLine{"a_link_is_the_directory_it_names", {"-C", "link"}, 0, "", "@/addon/"},
        CommandLine{"a_second_C_is_taken_from_the_first", {"-C", "@", "-C", "addon"}, 0, "", "@/addon/"},
        CommandLine{"directory_of_128_characters", {"-C", "@128"}, 0, "", "@128/"},
        CommandLine{"other_arguments_are_ignored", {"x", "-C", "addon", "--version=", "-h"}, 0, "",
                    "@/addon/"},
        CommandLine{"nothing_after_two_dashes_is_an_option", {"--", "-C", "addon"}, 1, kNotFoundInBin, ""},
        CommandLine{"no_option_works_where_the_program_is", {}, 1, kNotFoundInBin, ""},
        CommandLine{"a_directory_without_the_file_ends_with_1",
                    {"-C", "empty"},
                    1,
                    "korvconv: @/empty/KORVELLA.CFG: not found; the directory named with -C "
                    "holds no KORVELLA.CFG\n",
                    "@/empty/"},
        CommandLine{"missing_directory", {"-C", "nowhere"}, 3, "korvconv: nowhere: no such directory\n", ""},
        CommandLine{"a_file_as_the_directory",
                    {"--directory=addon/KORVELLA.CFG"},
                    3,
                    "korvconv: addon/KORVELLA.CFG: not a directory\n",
                    ""},
        CommandLine{"directory_of_129_characters", {"-C", "@129"}, 3, "korvconv: @129: " + std::string(kTooLong) + "\n", ""},
        CommandLine{"a_missing_second_one_stops_the_run",
                    {"-C", "addon", "-C", "nowhere"},
                    3,
                    "korvconv: nowhere: no such directory\n",
                    ""},
        // The name goes to standard error without its control bytes.
        CommandLine{"control_bytes_of_the_name_are_escaped",
                    {"-C", "no\x1b[2J\r\nwhere"},
                    3,
                    "korvconv: no\\x1B[2J\\x0D\\x0Awhere: no such directory\n",
                    ""},
        CommandLine{"C_alone", {"-C"}, 2, UsageError("-C"), ""},
        CommandLine{"directory_alone", {"--directory"}, 2, UsageError("--directory"), ""},
        CommandLine{"directory_equals_nothing", {"--directory="}, 2, UsageError("--directory"), ""},
        CommandLine{"C_with_an_empty_argument", {"-C", ""}, 2, UsageError("-C"), ""},
        CommandLine{"a_usage_fault_anywhere_comes_first", {"-C", "nowhere", "-C"}, 2, UsageError("-C"), ""}),
    [](const testing::TestParamInfo<CommandLine>& p) { return std::string(p.param.name); });

}  // namespace
