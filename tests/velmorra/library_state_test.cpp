/*
 * Runs the library start-up against its global variables and checks what it sets, what it leaves
 * alone and which words it takes from censor.dat. The fixture zeroes those globals and points the
 * program path at a scratch directory, so a test first dirties some state or writes a word file,
 * then calls VelmorraStartup and reads the globals back. Cuss 1 to 3 are built in, 4 to 10 come
 * from the file, and later entries must survive. A file that exists but cannot be read surfaces as
 * a RunError instead of a return.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>

#include "rtl/console/crt.h"
#include "rtl/progpath.h"
#include "rtl/runerror.h"
#include "tests/support/addon_dir.h"
#include "velmorra/censor_list.h"
#include "velmorra/colour_writer.h"
#include "velmorra/library_startup.h"
#include "velmorra/library_state.h"

namespace {

using testsupport::AddonDir;

// The program "runs" from a scratch directory of its own; every test starts
// from the zeroed state the run-time leaves before any start-up.
class LibraryStartup : public ::testing::Test {
 protected:
  void SetUp() override {
    velmorra::ResetLibraryState();
    rtl::InOutRes = 0;
    // The program file itself is never created; the path serves only to give the directory where
    // censor.dat is looked for.
    rtl::OverrideProgramPath(rtl::String(programDir_.File("korvconv")));
  }
  // The override and the globals outlast the fixture object, so both are undone here and do not
  // reach whatever runs next in this process.
  void TearDown() override {
    rtl::ClearProgramPathOverride();
    velmorra::ResetLibraryState();
  }

  AddonDir programDir_;
};

using Words = std::array<std::string, 7>;  // Cuss 4 to 10

// Shifts the file's slots to a zero-based array: Cuss[4] lands in words[0] and Cuss[10] in
// words[6], so a whole list compares in one step.
Words FileWords() {
  Words words;
  for (int i = 4; i <= 10; ++i) words[static_cast<std::size_t>(i - 4)] = velmorra::Cuss[i].view();
  return words;
}

void ExpectBuiltInWords() {
  EXPECT_EQ(velmorra::Cuss[1].view(), "FUCK");
  EXPECT_EQ(velmorra::Cuss[2].view(), "SHIT");
  EXPECT_EQ(velmorra::Cuss[3].view(), "CUNT");
}

TEST_F(LibraryStartup, SetsEveryDefaultAndLeavesWhatItDoesNotSet) {
  // Values a start-up must overwrite, and some it must not touch.
  velmorra::UseLordColors = true;
  velmorra::IsHoliday = true;
  velmorra::HolidayNum = 3;
  velmorra::Err = 9;
  velmorra::HolDates[10] = "12/25/95";
  velmorra::HolNames[1] = "Christmas";
  // Lies in the range the file fills. With no file to overwrite it, the start-up has to clear it
  // by itself, or FileWords would return "stale" at index 3.
  velmorra::Cuss[7] = "stale";
  velmorra::Cuss[11] = "kept";
  velmorra::Cuss[20] = "kept too";
  velmorra::c2 = "`4";
  velmorra::LastKey = 'q';

  velmorra::VelmorraStartup();

  EXPECT_FALSE(velmorra::UseLordColors);
  EXPECT_TRUE(velmorra::Shadow);
  EXPECT_FALSE(velmorra::IsHoliday);
  EXPECT_EQ(velmorra::HolidayNum, 0);
  EXPECT_EQ(velmorra::Err, 0);
  for (int i = 1; i <= 10; ++i) {
    EXPECT_TRUE(velmorra::HolDates[i].empty()) << i;
    EXPECT_TRUE(velmorra::HolNames[i].empty()) << i;
  }
  EXPECT_EQ(velmorra::PromptRec.BoxColorLeft, 0x30);
  EXPECT_EQ(velmorra::PromptRec.BoxColorRight, 0x3F);
  EXPECT_EQ(velmorra::PromptRec.PromptText, 0x3F);
  EXPECT_EQ(velmorra::PromptRec.PromptField, 0x1F);
  EXPECT_EQ(velmorra::PromptRec.PromptChar, '.');
  EXPECT_EQ(velmorra::DateVars.LastYearNextCentury, 20);
  EXPECT_EQ(velmorra::DateVars.dSeparator, '/');
  EXPECT_EQ(velmorra::DateVars.tSeparator, ':');
  // Compared with the live text mode, not a constant, since it depends on the console the test
  // runs under.
  EXPECT_EQ(velmorra::FastVars.StartMode, rtl::crt::LastMode());

  ExpectBuiltInWords();
  EXPECT_EQ(FileWords(), Words{}) << "no censor.dat: 4 to 10 empty";
  EXPECT_EQ(velmorra::Cuss[11].view(), "kept");
  EXPECT_EQ(velmorra::Cuss[20].view(), "kept too");
  EXPECT_EQ(velmorra::c2.view(), "`4");
  EXPECT_EQ(velmorra::LastKey, 'q');
}

TEST_F(LibraryStartup, ResetZeroesEveryLibraryVariable) {
  // Runs first so that the reset has something to undo: BoxColorLeft must go from 0x30 back to 0,
  // and Shadow from true to false.
  velmorra::VelmorraStartup();
  velmorra::c4 = "`0";
  velmorra::LastKey = 'x';
  velmorra::Cuss[15] = "word";
  velmorra::UseLordColors = true;

  velmorra::ResetLibraryState();

  EXPECT_FALSE(velmorra::Shadow);
  EXPECT_FALSE(velmorra::UseLordColors);
  EXPECT_EQ(velmorra::PromptRec.BoxColorLeft, 0);
  EXPECT_EQ(velmorra::PromptRec.PromptChar, 0);
  EXPECT_EQ(velmorra::DateVars.dSeparator, 0);
  EXPECT_EQ(velmorra::FastVars.StartMode, 0);
  EXPECT_TRUE(velmorra::c4.empty());
  EXPECT_EQ(velmorra::LastKey, 0);
  for (const auto& word : velmorra::Cuss) EXPECT_TRUE(word.empty());
}

// Words missing from an expected list are empty strings, so {"one", "two"} also demands that Cuss
// 6 to 10 are empty. The globals are not reset between cases, so this shows too that a shorter
// list clears the words of the one before. In the 15-character case "klmno" is dropped and does
// not become the second word.
TEST_F(LibraryStartup, CensorFileGivesAtMostItsFirstSevenLinesOfTenCharacters) {
  const struct {
    const char* what;
    const char* name;
    std::string bytes;
    Words words;
  } cases[] = {
      {"nine lines", "censor.dat", "w1\r\nw2\r\nw3\r\nw4\r\nw5\r\nw6\r\nw7\r\nw8\r\nw9\r\n",
       {"w1", "w2", "w3", "w4", "w5", "w6", "w7"}},
      {"a 15-character line", "censor.dat", "abcdefghijklmno\r\nnext\r\n",
       {"abcdefghij", "next"}},
      {"an empty file", "censor.dat", "", {}},
      {"three lines with a final line end", "censor.dat", "one\r\ntwo\r\nthree\r\n",
       {"one", "two", "three"}},
      {"no final line end", "censor.dat", "one\r\ntwo", {"one", "two"}},
      {"LF-only lines", "censor.dat", "alpha\nbeta\ngamma\n", {"alpha", "beta", "gamma"}},
      {"lone CR lines", "censor.dat", "alpha\rbeta\r", {"alpha", "beta"}},
      {"case and blanks kept, a blank line empty", "censor.dat", "  Darn \r\n\r\nheck\r\n",
       {"  Darn ", "", "heck"}},
      {"Ctrl-Z ends the list", "censor.dat", "one\r\n\x1Atwo\r\n", {"one"}},
      {"Ctrl-Z first: one empty line read", "censor.dat", "\x1Aone\r\n", {}},
      {"the name in capitals", "CENSOR.DAT", "upper\r\n", {"upper"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh directory for each case keeps an earlier word file, whichever case its name is in,
    // from being found.
    AddonDir dir;
    rtl::OverrideProgramPath(rtl::String(dir.File("korvconv")));
    dir.Write(c.name, c.bytes);
    velmorra::Cuss[12] = "untouched";

    velmorra::VelmorraStartup();

    ExpectBuiltInWords();
    EXPECT_EQ(FileWords(), c.words);
    // With nine lines, w8 would land here and w9 in Cuss[12] if reading went past the seventh.
    EXPECT_EQ(velmorra::Cuss[11].view(), "");
    EXPECT_EQ(velmorra::Cuss[12].view(), "untouched");
    EXPECT_EQ(rtl::InOutRes, 0);
  }
}

// Runs the start-up with the current directory set to dir, then goes back.
void StartUpIn(const AddonDir& dir) {
  // The current directory belongs to the whole process, so it is put back for the code that
  // follows.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  velmorra::VelmorraStartup();
  std::filesystem::current_path(before);
}

TEST_F(LibraryStartup, CensorFileIsLookedForBesideTheProgramNotInTheCurrentDirectory) {
  AddonDir current;
  current.Write("censor.dat", "elsewhere\r\n");

  StartUpIn(current);
  EXPECT_EQ(FileWords(), Words{});

  // With no program path the name is relative, so the current directory it is.
  rtl::OverrideProgramPath(rtl::String(""));
  // Same current directory and same file as before; only the program path differs, so the changed
  // result comes from that alone.
  StartUpIn(current);
  EXPECT_EQ(FileWords(), Words{"elsewhere"});
}

// Both entries exist under the right name, so this is not the missing-file case, which just leaves
// the words empty. Opening a FIFO for reading normally blocks until a writer comes, and none does
// here, so a start-up that simply opened it would hang.
TEST_F(LibraryStartup, CensorFileThatCannotBeReadEndsTheRunWithItsError) {
  const struct {
    const char* what;
    void (*make)(const std::string& path);
  } cases[] = {
      {"a directory", [](const std::string& path) { std::filesystem::create_directory(path); }},
      {"a FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AddonDir dir;
    rtl::OverrideProgramPath(rtl::String(dir.File("korvconv")));
    c.make(dir.File("censor.dat"));
    try {
      velmorra::VelmorraStartup();
      // Records the failure without leaving the test, so the remaining checks and the next case
      // still run.
      ADD_FAILURE() << "no run-time error";
    } catch (const rtl::RunError& e) {
      EXPECT_EQ(e.code(), 5);
    }
    ExpectBuiltInWords();  // set before the list is read
    EXPECT_EQ(rtl::InOutRes, 0) << "the check took the error";
  }
}

}  // namespace
