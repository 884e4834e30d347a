/*
 * Checks the helpers that turn numbers into text and back, capitalise text, form directory names,
 * and find or delete files. Most tests walk a table of inputs and expected results and print the
 * input when a case fails. The directory tests replace the program path, which is shared state, so
 * their fixture clears it after each test. The file tests work on real entries in an AddonDir,
 * compare system call counts before and after a call, and require rtl::InOutRes to be 0
 * afterwards.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "rtl/progpath.h"
#include "rtl/runerror.h"
#include "rtl/posix/sys.h"
#include "tests/support/addon_dir.h"
#include "velmorra/files.h"
#include "velmorra/numbers.h"
#include "velmorra/paths.h"
#include "velmorra/s2n.h"
#include "velmorra/text.h"

namespace {

using testsupport::AddonDir;

struct NumberCase {
  std::int32_t n;
  // The lowest value is written as -2147483647 - 1 in the tables because 2147483648 does not fit
  // an int.
  const char* text;
};

TEST(NumberText, N2SIsPlainDecimal) {
  const NumberCase cases[] = {
      {0, "0"},
      {7, "7"},
      {-1, "-1"},
      {1000, "1000"},
      {2147483647, "2147483647"},
      {-2147483647 - 1, "-2147483648"},
  };
  for (const auto& c : cases) EXPECT_EQ(velmorra::N2S(c.n).view(), c.text) << c.n;
}

// Groups are counted over the digits alone. With the sign counted in, -123 would have four
// characters and could come out as "-,123".
TEST(NumberText, CommaGroupsThreeDigitsAndNeverAfterTheSign) {
  const NumberCase cases[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1,000"},
      {100000, "100,000"},
      {123456, "123,456"},
      {1234567, "1,234,567"},
      {2147483647, "2,147,483,647"},
      {-1, "-1"},
      {-123, "-123"},
      {-1234, "-1,234"},
      {-123456, "-123,456"},
      {-2147483647 - 1, "-2,147,483,648"},
  };
  for (const auto& c : cases) EXPECT_EQ(velmorra::Comma(c.n).view(), c.text) << c.n;
}

// Each row: the text, where its first parse fails (0: no error), and what
// S2N makes of it after the one retry on the text before that place.
struct S2NCase {
  const char* text;
  // Counted from 1, and one past the end when the text stops too early: "-" fails at 2, the empty
  // text at 1.
  std::size_t firstErrorAt;
  // "12abc" fails at 3, so the retry reads "12" and gives 12. "abc" fails at 1, so the retry has
  // nothing to read and the result is 0.
  std::int32_t value;
};

// Where a number out of range fails decides what the retry sees. "2684354560" fails at its tenth
// digit, so the first nine give 268435456. "2147483648" fails at 11, past its end, so the retry
// reads the same text, fails again and gives 0. Hex digits may fill all 32 bits, so "$FFFFFFFF" is
// -1.
const S2NCase kS2NCases[] = {
    {"42", 0, 42},
    {"  42", 0, 42},
    {"42  ", 3, 42},
    {"+7", 0, 7},
    {"-15", 0, -15},
    {"12abc", 3, 12},
    {"12.5", 3, 12},
    {"1 2", 2, 1},
    {"abc", 1, 0},
    {"", 1, 0},
    {" ", 2, 0},
    {"\t5", 1, 0},
    {"-", 2, 0},
    {"$1F", 0, 31},
    {"$1G", 3, 1},
    {"2147483647", 0, 2147483647},
    {"-2147483648", 0, -2147483647 - 1},
    {"2147483648", 11, 0},
    {"2684354560", 10, 268435456},
    {"99999999999", 10, 999999999},
    {"12345678901", 11, 1234567890},
    // Beyond the table: the sign and "$" with nothing after them, hex range
    // and sign rules, zero after a minus sign.
    {"+", 2, 0},
    {"$", 2, 0},
    {"-$", 3, 0},
    {"$ 1", 2, 0},
    {"-0", 0, 0},
    {"-2147483649", 12, 0},
    {"$ff", 0, 255},
    {"$FFFFFFFF", 0, -1},
    {"-$10", 0, -16},
    {"$80000000", 0, -2147483647 - 1},
    {"-$80000000", 0, -2147483647 - 1},
    {"$00000000FF", 0, 255},
    {"$100000000", 10, 268435456},
    {"+-1", 2, 0},
};

TEST(NumberText, S2NFollowsTheNumberRulesAndRetriesOnce) {
  for (const auto& c : kS2NCases) {
    const velmorra::NumberParse first = velmorra::ParseNumber(c.text);
    EXPECT_EQ(first.errorPos, c.firstErrorAt) << '"' << c.text << '"';
    // A failed parse reports 0, not the part read so far; that part comes only from the retry in
    // S2N.
    EXPECT_EQ(first.value, c.firstErrorAt == 0 ? c.value : 0) << '"' << c.text << '"';
    EXPECT_EQ(velmorra::S2N(c.text), c.value) << '"' << c.text << '"';
  }
}

// A text in and the text a helper gives back.
struct TextCase {
  // A std::string rather than a const char*, so that a case can hold a NUL byte, as the three-byte
  // "a\0b" does.
  std::string in;
  std::string out;
};

// Bytes above 0x7F and an embedded NUL pass unchanged, and the NUL does not end the work: the b
// after it still becomes B.
TEST(Text, S2uCapitalisesOnlyAToZ) {
  const TextCase cases[] = {
      {"abcxyz", "ABCXYZ"},
      {"Sysop Handle 42!", "SYSOP HANDLE 42!"},
      {"@[`{", "@[`{"},  // the neighbours of the letter ranges
      {"\x84\x94\x81\xE1\xFF", "\x84\x94\x81\xE1\xFF"},
      {std::string("a\0b", 3), std::string("A\0B", 3)},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(velmorra::s2u(rtl::String(c.in)).view(), c.out) << c.in;
}

TEST(Paths, DosDelimSetHoldsExactlyNulSlashColonBackslash) {
  for (int code = 0; code < 256; ++code) {
    const bool member = code == 0 || code == '/' || code == ':' || code == '\\';
    EXPECT_EQ(velmorra::DosDelimSet.contains(static_cast<unsigned char>(code)), member) << code;
  }
}

// The empty name stays empty, since a lone backslash would turn a relative name into one at the
// root. "C:" already ends in a member of DosDelimSet. At 254 characters there is room for one
// more; at 255 the name stays as it is.
TEST(Paths, AddBackEndsANameInADelimiterOnce) {
  const std::string full254(254, 'x');
  const std::string full255(255, 'x');
  const TextCase cases[] = {
      {"", ""},
      {"C:", "C:"},
      {"C:\\BBS", "C:\\BBS\\"},
      {"C:\\BBS\\", "C:\\BBS\\"},
      {"C:/BBS/", "C:/BBS/"},
      {full254, full254 + "\\"},
      {full255, full255},
  };
  for (const auto& c : cases) EXPECT_EQ(velmorra::AddBack(rtl::String(c.in)).view(), c.out) << c.in;
}

// Unlike AddBack, this looks at the backslash only, so a final '/' stays. Of two backslashes one
// remains, and a lone one leaves the empty text.
TEST(Paths, NoBackDropsOneTrailingBackslashOnly) {
  const TextCase cases[] = {
      {"C:\\BBS\\", "C:\\BBS"},
      {"C:\\BBS\\\\", "C:\\BBS\\"},
      {"\\", ""},
      {"C:/BBS/", "C:/BBS/"},
      {"C:\\BBS", "C:\\BBS"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(velmorra::NoBack(rtl::String(c.in)).view(), c.out) << c.in;
}

class DoorDirTest : public ::testing::Test {
 protected:
  // Runs after a failed assertion too, so an overridden path cannot reach a later test.
  void TearDown() override { rtl::ClearProgramPathOverride(); }
};

// DoorDir keeps a final '/' but drops a final backslash, which AddBack puts back.
// "C:\KORVCONV.EXE" gives "C:", where AddBack adds nothing, hence "C:censor.dat". A program path
// without a directory gives a bare file name.
TEST_F(DoorDirTest, DirectoryOfTheProgramAndNamesBuiltOnIt) {
  const struct {
    const char* programPath;
    const char* dir;
    const char* censorName;  // AddBack(DoorDir()) + "censor.dat"
  } cases[] = {
      {"/home/bbs/korvella/korvconv", "/home/bbs/korvella/", "/home/bbs/korvella/censor.dat"},
      {"/korvconv", "/", "/censor.dat"},
      {"C:\\BBS\\DOORS\\KORVCONV.EXE", "C:\\BBS\\DOORS", "C:\\BBS\\DOORS\\censor.dat"},
      {"C:\\KORVCONV.EXE", "C:", "C:censor.dat"},
      {"C:/BBS/KORVCONV.EXE", "C:/BBS/", "C:/BBS/censor.dat"},
      {"korvconv", "", "censor.dat"},
      {"", "", "censor.dat"},
  };
  for (const auto& c : cases) {
    rtl::OverrideProgramPath(rtl::String(c.programPath));
    EXPECT_EQ(velmorra::DoorDir().view(), c.dir) << c.programPath;
    EXPECT_EQ((velmorra::AddBack(velmorra::DoorDir()) + "censor.dat").view(), c.censorName)
        << c.programPath;
  }
}

TEST_F(DoorDirTest, LongDirectoryKeepsItsFirst67AndNeverNamesAnAncestor) {
  // 60 characters of ancestor, then the program's own directory.
  const std::string ancestor = "/" + std::string(58, 'a') + "/";
  ASSERT_EQ(ancestor.size(), 60u);

  rtl::OverrideProgramPath(rtl::String(ancestor + "korvella-v400/korvconv"));
  // Seven characters fit after the 60 of the ancestor, so "korvella-v400/" is cut to "korvell".
  EXPECT_EQ(velmorra::DoorDir().view(), ancestor + "korvell");

  // Here the 67th character is the '/' ending the ancestor "…/bbsdoo/":
  // keeping it would make the ancestor's censor.dat ours.
  const std::string ancestor67 = ancestor + "bbsdoo/";
  ASSERT_EQ(ancestor67.size(), 67u);
  rtl::OverrideProgramPath(rtl::String(ancestor67 + "korvella/korvconv"));
  const rtl::String dir = velmorra::AddBack(velmorra::DoorDir());
  // The cut falls right after the ancestor's '/', so DoorDir drops that '/' and AddBack ends the
  // name in a backslash instead.
  EXPECT_EQ(dir.view(), ancestor + "bbsdoo\\");

  // A directory of exactly 67 characters is whole.
  rtl::OverrideProgramPath(rtl::String(ancestor67 + "korvconv"));
  // Nothing was cut here, so the '/' in the 67th place is the directory's own and stays.
  EXPECT_EQ(velmorra::DoorDir().view(), ancestor67);
}

// A directory with one entry of each kind the search must find.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pending error is global, so one left by an earlier test would fail the checks for 0
    // below.
    rtl::InOutRes = 0;
    dir_.Write("plain.txt", "x");
    dir_.Write(".hidden", "x");
    dir_.Write("readonly.txt", "x", 0444);  // no write bits: the read-only attribute
    std::filesystem::create_directory(dir_.File("sub"));
  }
  std::string At(const char* name) const { return dir_.File(name); }

  // Each test gets a new fixture object and so its own entries; deleting some in one test does not
  // disturb another.
  AddonDir dir_;
};

TEST_F(FilesTest, ExistFindsEveryKindOfEntryAndPatternsAndOpensNothing) {
  const struct {
    const char* name;
    bool exists;
  } cases[] = {
      {"plain.txt", true},   {".hidden", true},  {"readonly.txt", true}, {"sub", true},
      {"*.txt", true},       {"pl?in.txt", true}, {"s*", true},
      {"missing.txt", false}, {"*.zip", false},  {"nodir/plain.txt", false},
  };
  for (const auto& c : cases) {
    // The counter keeps running across cases, so only the difference around the call tells whether
    // a file was opened.
    const long opensBefore = rtl::sys::CallCount(rtl::sys::Op::Open);
    EXPECT_EQ(velmorra::Exist(rtl::String(At(c.name))), c.exists) << c.name;
    EXPECT_EQ(rtl::sys::CallCount(rtl::sys::Op::Open), opensBefore) << c.name;
    EXPECT_EQ(rtl::InOutRes, 0) << c.name;
  }
}

// A POSIX unlink goes by the directory's permissions, not the file's own mode, so the refusal to
// delete readonly.txt has to come from a check of its write bits.
TEST_F(FilesTest, DeleteFileAnswersAndLeavesNoErrorPending) {
  const struct {
    const char* name;
    std::int8_t result;
    bool remains;
  } cases[] = {
      {"missing.txt", velmorra::kNoSuchFile, false},
      {"plain.txt", velmorra::kDeleted, false},
      {".hidden", velmorra::kDeleted, false},
      {"readonly.txt", velmorra::kDeleteFailed, true},
      {"sub", velmorra::kDeleteFailed, true},
  };
  for (const auto& c : cases) {
    const long unlinksBefore = rtl::sys::CallCount(rtl::sys::Op::Unlink);
    EXPECT_EQ(velmorra::DeleteFile(rtl::String(At(c.name))), c.result) << c.name;
    EXPECT_EQ(std::filesystem::exists(At(c.name)), c.remains) << c.name;
    EXPECT_EQ(rtl::InOutRes, 0) << c.name;
    // With no entry to delete the answer must come before any unlink, so the count may not move.
    if (c.result == velmorra::kNoSuchFile) {
      EXPECT_EQ(rtl::sys::CallCount(rtl::sys::Op::Unlink), unlinksBefore) << "no delete tried";
    }
  }
}

}  // namespace
