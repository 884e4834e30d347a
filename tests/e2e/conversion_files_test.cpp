// Whole runs of the real program through pipes, checked by the bytes of the
// files it leaves behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/addon_dir.h"
#include "tests/support/sample_config.h"

namespace {

using testsupport::AddonDir;
using testsupport::kSampleCfg;
using testsupport::kSampleDat;
using testsupport::RunPiped;

// Ends each line with CR LF, the last one too, so {"WRONG"} gives "WRONG\r\n" and an empty list
// gives an empty string.
std::string Crlf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

// Puts the text fields in the new file's order: both paths, the handle, then the names. The
// numbers argument is appended untouched, so it must bring its own CR LF after each number.
std::string NewFile(const std::string& lordPath, const std::string& igmPath,
                    const std::string& handle, const std::string& bbs, const std::string& owner,
                    const std::string& real, const std::string& numbers) {
  return Crlf({lordPath, igmPath, handle, bbs, owner, real}) + numbers;
}

// The name becomes part of the test's name, so it must be unique in the suite and hold only
// letters, digits and underscores.
struct CfgCase {
  const char* name;
  std::string cfg;
  std::string expectedDat;
};

// Failure messages name the case as its test name does.
void PrintTo(const CfgCase& c, std::ostream* os) { *os << c.name; }

// The configuration holds the BBS name, LORD path, owner and real name, seven numbers, then the
// IGM path. The new file takes those numbers in the order first, seventh, second, fourth, third,
// fifth, sixth: 1 to 7 come out as 1, 7, 2, 4, 3, 5, 6. The first, second and seventh are the byte
// fields, so 300, -1 and 256 become 44, 255 and 0; the other four are signed 32-bit, so $FFFFFFFF
// becomes -1.
std::vector<CfgCase> CfgCases() {
  // The parentheses matter: they ask for sixty letters, where braces would make a string of two
  // characters.
  const std::string bbs60(60, 'B');
  return {
      {"sample", kSampleCfg, kSampleDat},
      {"bbs_name_cut_to_50_next_line_still_lord_path",
       Crlf({bbs60, "L", "O", "R", "1", "2", "3", "4", "5", "6", "7", "I"}),
       NewFile("L", "I", "SYSOP", std::string(50, 'B'), "O", "R", "1\r\n7\r\n2\r\n4\r\n3\r\n5\r\n6\r\n")},
      {"byte_fields_keep_low_8_bits",
       Crlf({"B", "L", "O", "R", "300", "-1", "1", "2", "3", "4", "256", "I"}),
       NewFile("L", "I", "SYSOP", "B", "O", "R", "44\r\n0\r\n255\r\n2\r\n1\r\n3\r\n4\r\n")},
      {"empty_lines_before_a_number_are_passed_over",
       Crlf({"B", "L", "O", "R", "", "", "5", "6", "7", "8", "9", "10", "11", "I"}),
       NewFile("L", "I", "SYSOP", "B", "O", "R", "5\r\n11\r\n6\r\n8\r\n7\r\n9\r\n10\r\n")},
      {"six_lines_leave_zeros_and_empty_igm_path", Crlf({"B", "L", "O", "R", "5", "6"}),
       NewFile("L", "", "SYSOP", "B", "O", "R", "5\r\n0\r\n6\r\n0\r\n0\r\n0\r\n0\r\n")},
      {"ctrl_z_ends_the_file", Crlf({"B", "L", "O", "R", "5"}) + "6\x1a" + Crlf({"7", "8", "9", "10", "11", "I"}),
       NewFile("L", "", "SYSOP", "B", "O", "R", "5\r\n0\r\n6\r\n0\r\n0\r\n0\r\n0\r\n")},
      {"hex_numbers_and_signs", Crlf({"B", "L", "O", "R", "$FF", "+3", "-$10", "$7fffffff", "-2147483648", "$FFFFFFFF", "$a", "I"}),
       NewFile("L", "I", "SYSOP", "B", "O", "R", "255\r\n10\r\n3\r\n2147483647\r\n-16\r\n-2147483648\r\n-1\r\n")},
      {"blanks_are_kept", Crlf({"  Spaced BBS  ", "\tL ", " O", "R ", "1", "2", "3", "4", "5", "6", "7", " I "}),
       NewFile("\tL ", " I ", "SYSOP", "  Spaced BBS  ", " O", "R ", "1\r\n7\r\n2\r\n4\r\n3\r\n5\r\n6\r\n")},
      {"words_after_a_number_are_ignored", Crlf({"B", "L", "O", "R", "12 gold", "1", "2", "3", "4", "5", "6", "I"}),
       NewFile("L", "I", "SYSOP", "B", "O", "R", "12\r\n6\r\n1\r\n3\r\n2\r\n4\r\n5\r\n")},
      {"lone_lf_lines_are_lines",
       "Ironhold Keep BBS\nC:\\DOORS\\LORD\\\nRavenshadow\nMarta Okonkwo\n7\n2\n125000\n1234567\n42\n1500\n11\nC:\\DOORS\\LORD\\KORVELLA\\\n",
       kSampleDat},
      {"lone_cr_lines_are_lines", "B\rL\rO\rR\r1\r2\r3\r4\r5\r6\r7\rI",
       NewFile("L", "I", "SYSOP", "B", "O", "R", "1\r\n7\r\n2\r\n4\r\n3\r\n5\r\n6\r\n")},
      {"negative_amounts_and_zero", Crlf({"B", "L", "O", "R", "0", "0", "-5", "-1234567", "0", "-1", "0", "I"}),
       NewFile("L", "I", "SYSOP", "B", "O", "R", "0\r\n0\r\n0\r\n-1234567\r\n-5\r\n0\r\n-1\r\n")},
  };
}

class ConfigVariants : public testing::TestWithParam<CfgCase> {};

TEST_P(ConfigVariants, NewFileHoldsTheCarriedOverFields) {
  const CfgCase& c = GetParam();
  AddonDir dir;
  dir.Write("KORVELLA.CFG", c.cfg);
  // The first line typed is the handle, in small letters; the expected files hold it as SYSOP. One
  // empty line follows it.
  const auto result = RunPiped(dir.InstallProgram(), dir.path(), "sysop\n\n");
  ASSERT_EQ(result.exitCode, 0) << result.out;
  EXPECT_EQ(dir.Read("KORVELLA.DAT"), c.expectedDat);
  EXPECT_EQ(dir.Read("KORVELLA.CFG"), c.cfg);
  // The exact listing also proves that a good run leaves no KORVELLA.CFX behind. Capitals sort
  // before small letters here, so korvconv comes last.
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"KORVELLA.CFG", "KORVELLA.DAT", "korvconv"}));
}

INSTANTIATE_TEST_SUITE_P(Cfg, ConfigVariants, testing::ValuesIn(CfgCases()),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Both strings are without line ends: typed is what is entered, handle the stored line that must
// result. One blank gives an empty line, yet two blanks stay two blanks.
struct AnswerCase {
  const char* name;
  std::string typed;
  std::string handle;
};

// Failure messages name the case as its test name does.
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class HandleAnswers : public testing::TestWithParam<AnswerCase> {};

TEST_P(HandleAnswers, LineThreeOfTheNewFile) {
  const AnswerCase& c = GetParam();
  AddonDir dir;
  dir.Write("KORVELLA.CFG", kSampleCfg);
  const auto result = RunPiped(dir.InstallProgram(), dir.path(), c.typed + "\n\n");
  ASSERT_EQ(result.exitCode, 0) << result.out;
  const std::string dat = dir.Read("KORVELLA.DAT");
  // Lines one and two of the new file, as the sample configuration's two paths give them; what
  // follows must begin with the handle.
  const std::string prefix = "C:\\DOORS\\LORD\\\r\nC:\\DOORS\\LORD\\KORVELLA\\\r\n";
  // This has to stop the test on a mismatch, because substr throws when it is asked to start past
  // the end of a shorter file.
  ASSERT_EQ(dat.substr(0, prefix.size()), prefix);
  const std::string rest = dat.substr(prefix.size());
  // An empty handle leaves the CR LF at position 0, so the piece compared is the empty string.
  EXPECT_EQ(rest.substr(0, rest.find("\r\n")), c.handle);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, HandleAnswers,
    testing::Values(AnswerCase{"lower_case_in_capitals", "sysop", "SYSOP"},
                    AnswerCase{"one_blank_clears", " ", ""},
                    AnswerCase{"enter_alone_keeps_the_empty_handle", "", ""},
                    AnswerCase{"two_blanks_kept", "  ", "  "},
                    AnswerCase{"forty_characters_kept_whole", std::string(40, 'k'), std::string(40, 'K')},
                    AnswerCase{"colour_code_kept", "`4red dragon", "`4RED DRAGON"},
                    AnswerCase{"only_a_to_z_change", "m\xe9lo-42!", "M\xe9LO-42!"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Files that a build with the 32-bit file sizes and times of the C
// library's old interface could not even look at (EOVERFLOW, and the
// configuration taken for missing): a KORVELLA.CFG or an earlier
// KORVELLA.DAT dated after January 2038, a KORVELLA.CFG past 2 GiB (its
// lines, then a hole). Each converts as any other.
struct LargeFileCase {
  const char* name;
  // The file to be dated or enlarged. It must exist by then, so a case naming KORVELLA.DAT also
  // needs earlierDat, or utimensat fails.
  const char* file;
  bool earlierDat;
  bool after2038;
  off_t size;  // 0: as written
};

// GoogleTest finds this overload through the namespace of its argument, so it has to stay in the
// same namespace as the struct.
void PrintTo(const LargeFileCase& c, std::ostream* os) { *os << c.name; }

class LargeFileFields : public testing::TestWithParam<LargeFileCase> {};

TEST_P(LargeFileFields, FilesDatedAfter2038OrPast2GiBConvert) {
  const LargeFileCase& c = GetParam();
  AddonDir dir;
  dir.Write("KORVELLA.CFG", kSampleCfg);
  if (c.earlierDat) dir.Write("KORVELLA.DAT", "earlier\r\n");
  const std::string file = dir.File(c.file);
  if (c.after2038) {
    // The access time, then the modification time. 2208988800 is above 2147483647, the largest
    // value a signed 32-bit time holds.
    const timespec times[2] = {{2208988800, 0}, {2208988800, 0}};  // 1 January 2040
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  }
  if (c.size > 0) {
    // Growing a file this way adds zeros without writing them, so the test needs no 3 GiB of disk.
    // It also sets the modification time to now, so a case should use either the date or the size.
    ASSERT_EQ(::truncate(file.c_str(), c.size), 0);
  }
  const auto result = RunPiped(dir.InstallProgram(), dir.path(), "sysop\n\n");
  ASSERT_EQ(result.exitCode, 0) << result.out;
  EXPECT_EQ(dir.Read("KORVELLA.DAT"), kSampleDat);
}

// off_t{3} makes the shift happen in the wide type: 3 << 30 is 3221225472, which does not fit an
// int.
INSTANTIATE_TEST_SUITE_P(
    Sizes, LargeFileFields,
    testing::Values(LargeFileCase{"cfg_dated_after_2038", "KORVELLA.CFG", false, true, 0},
                    LargeFileCase{"earlier_dat_dated_after_2038", "KORVELLA.DAT", true, true, 0},
                    LargeFileCase{"cfg_past_2_gib", "KORVELLA.CFG", false, false, off_t{3} << 30}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(ConversionFailures, MissingConfigEndsWithOneAndTouchesNothing) {
  AddonDir dir;
  dir.Write("KORVELLA.DAT", "earlier\r\n");
  const auto result = RunPiped(dir.InstallProgram(), dir.path(), "");
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.out.find("The file KORVELLA.CFG is missing from this directory."), std::string::npos)
      << result.out;
  EXPECT_EQ(dir.Read("KORVELLA.DAT"), "earlier\r\n");
  // Neither a new configuration nor a KORVELLA.CFX may appear when there was nothing to convert.
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"KORVELLA.DAT", "korvconv"}));
}

TEST(ConversionFailures, BadNumberEndsWith106LeavesTheLockAndTheEarlierFile) {
  AddonDir dir;
  // Letters directly after the digits make the number bad, while "12 gold", with a blank between,
  // is read as 12 in the cases above.
  const std::string cfg = Crlf({"B", "L", "O", "R", "12gold", "1", "2", "3", "4", "5", "6", "I"});
  dir.Write("KORVELLA.CFG", cfg);
  dir.Write("KORVELLA.DAT", "earlier\r\n");
  const auto result = RunPiped(dir.InstallProgram(), dir.path(), "sysop\n\n");
  EXPECT_EQ(result.exitCode, 106);
  EXPECT_NE(result.out.find("Runtime error 106 at "), std::string::npos) << result.out;
  // The numbers are read before the handle is asked for, so a bad one must end the run without any
  // question.
  EXPECT_EQ(result.out.find("Enter your"), std::string::npos) << "asked after a failed read";
  EXPECT_TRUE(dir.Has("KORVELLA.CFX"));
  EXPECT_EQ(dir.Read("KORVELLA.DAT"), "earlier\r\n");
  EXPECT_EQ(dir.Read("KORVELLA.CFG"), cfg);
}

TEST(ConversionFailures, ReadOnlyEarlierFileEndsWithFiveAndStays) {
  AddonDir dir;
  dir.Write("KORVELLA.CFG", kSampleCfg);
  dir.Write("KORVELLA.DAT", "earlier\r\n", 0444);
  const auto result = RunPiped(dir.InstallProgram(), dir.path(), "sysop\n\n");
  EXPECT_EQ(result.exitCode, 5);
  // The message pads the code to three digits, while the exit code is plain 5.
  EXPECT_NE(result.out.find("Runtime error 005 at "), std::string::npos) << result.out;
  EXPECT_EQ(dir.Read("KORVELLA.DAT"), "earlier\r\n");
  EXPECT_EQ(result.out.find("Verified"), std::string::npos);
}

TEST(ConversionNames, LowerCaseFilesAreFoundAndReplacedUnderTheirOwnName) {
  AddonDir dir;
  dir.Write("korvella.cfg", kSampleCfg);
  dir.Write("korvella.dat", "earlier\r\n", 0640);
  const auto result = RunPiped(dir.InstallProgram(), dir.path(), "sysop\n\n");
  ASSERT_EQ(result.exitCode, 0) << result.out;
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"korvconv", "korvella.cfg", "korvella.dat"}));
  // The LORD path is 14 characters, each doubled backslash counting as one; the fifteenth is the
  // CR that ends the line.
  EXPECT_EQ(dir.Read("korvella.dat").substr(0, 15), "C:\\DOORS\\LORD\\\r");
  struct stat st {};
  ASSERT_EQ(::stat(dir.File("korvella.dat").c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries.
  EXPECT_EQ(st.st_mode & 0777, 0640u) << "the earlier file's mode is kept";
}

TEST(ConversionNames, ProgramLooksBesideItsOwnFileNotInTheCurrentDirectory) {
  AddonDir programDir;
  AddonDir elsewhere;
  programDir.Write("KORVELLA.CFG", kSampleCfg);
  // A different configuration waits in the other directory, so a program that looked there would
  // have something to read; where KORVELLA.DAT turns up tells which one was used.
  elsewhere.Write("KORVELLA.CFG", Crlf({"WRONG"}));
  const auto result = RunPiped(programDir.InstallProgram(), elsewhere.path(), "sysop\n\n");
  ASSERT_EQ(result.exitCode, 0) << result.out;
  EXPECT_TRUE(programDir.Has("KORVELLA.DAT"));
  EXPECT_FALSE(elsewhere.Has("KORVELLA.DAT"));
}

}  // namespace

namespace {

// Cuts out the nine characters after the message; 21 is the length of the text searched for. Gives
// an empty string if the message is absent, and fewer than nine characters if the output ends
// early.
std::string ErrorPlace(const std::string& out) {
  const auto at = out.find("Runtime error 106 at ");
  return at == std::string::npos ? std::string() : out.substr(at + 21, 9);
}

TEST(ConversionFailures, EachLineReportsItsOwnPlace) {
  // The same fault on two different lines is two different places.
  std::string places[2];
  // The bad number is on line five in the first and line seven in the second; all else is
  // readable.
  const std::vector<std::string> bad[2] = {
      {"B", "L", "O", "R", "x", "1", "2", "3", "4", "5", "6", "I"},
      {"B", "L", "O", "R", "1", "2", "x", "3", "4", "5", "6", "I"}};
  for (int i = 0; i < 2; ++i) {
    // A fresh directory for each run, since a run that ends with 106 leaves its KORVELLA.CFX
    // behind.
    AddonDir dir;
    dir.Write("KORVELLA.CFG", Crlf(bad[i]));
    const auto result = RunPiped(dir.InstallProgram(), dir.path(), "sysop\n\n");
    ASSERT_EQ(result.exitCode, 106) << result.out;
    places[i] = ErrorPlace(result.out);
    // Without this check a missing place would be an empty string, which differs from a real one
    // and would let the last comparison pass.
    ASSERT_EQ(places[i].size(), 9u) << result.out;
  }
  EXPECT_NE(places[0], places[1]);
}

}  // namespace
