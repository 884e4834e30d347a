// What the terminal's type says: the entry read directly gives the library's
// answers for every entry installed, the types without entries and the PC
// and BBS types are known.
#include "rtl/posix/console/terminfo.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <ostream>
#include <set>
#include <cctype>
#include <string>

namespace {

namespace fs = std::filesystem;
using rtl::console::TerminalTraits;

std::string Describe(const TerminalTraits& t) {
  return std::string("{ecma48 ") + (t.speaksEcma48 ? "1" : "0") + ", bce " +
         (t.backColourErase ? "1" : "0") + "}";
}

// Every entry name of the system databases (aliases included).
std::set<std::string> InstalledEntries() {
  // A set, because a name may stand in more than one of the three directories and is to be
  // compared and counted once.
  std::set<std::string> names;
  for (const char* dir : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
    std::error_code ec;
    // A directory that is missing sets ec and the loop body never runs, so a system with only one
    // or two of the three still works. increment(ec) reports an error the same way instead of
    // throwing.
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      // The databases keep each entry one level down, as in x/xterm, so depth 1 holds the entries
      // and depth 0 only the directories that group them. is_regular_file follows symbolic links,
      // so an alias made as a link counts too.
      if (it->is_regular_file(ec) && it.depth() == 1) names.insert(it->path().filename().string());
    }
  }
  return names;
}

TEST(TerminalEntry, ReadDirectlyItGivesTheLibrarysAnswersForEveryInstalledEntry) {
  // Either variable moves the library's search elsewhere. With TERMINFO set the direct reading
  // declines, as the next test shows, and there would be nothing to compare.
  ASSERT_EQ(getenv("TERMINFO"), nullptr);
  ASSERT_EQ(getenv("TERMINFO_DIRS"), nullptr);
  const std::set<std::string> names = InstalledEntries();
  ASSERT_GT(names.size(), 10u) << "no terminfo database";
  int readHere = 0;
  int ecma48 = 0;
  int bce = 0;
  for (const std::string& name : names) {
    TerminalTraits direct;
    // An entry that is not read directly is passed over without a failure; the count after the
    // loop limits how many may be.
    if (!rtl::console::ReadTerminalEntry(name, direct)) continue;
    // With 45 names the bound is 45 * 9 / 10 = 40 in whole numbers, so at least 41 must be read.
    ++readHere;
    ecma48 += direct.speaksEcma48 ? 1 : 0;
    bce += direct.backColourErase ? 1 : 0;
    const TerminalTraits library = rtl::console::LookUpTerminalThroughLibrary(name.c_str(), -1);
    EXPECT_EQ(direct.speaksEcma48, library.speaksEcma48) << name << ": " << Describe(direct) << " " << Describe(library);
    EXPECT_EQ(direct.backColourErase, library.backColourErase) << name;
  }
  // Nearly all are read here, and both answers occur both ways.
  EXPECT_GT(readHere, static_cast<int>(names.size()) * 9 / 10);
  // These four bounds keep the comparison from passing on one constant answer: each trait must be
  // true for some entry read and false for another.
  EXPECT_GT(ecma48, 0);
  EXPECT_LT(ecma48, readHere);
  EXPECT_GT(bce, 0);
  EXPECT_LT(bce, readHere);
}

// With TERMINFO set the library's search is another, and it decides.
TEST(TerminalEntry, AnEnvironmentThatChangesTheSearchLeavesItToTheLibrary) {
  TerminalTraits traits;
  EXPECT_TRUE(rtl::console::ReadTerminalEntry("xterm-256color", traits));
  setenv("TERMINFO", "/nonexistent", 1);
  EXPECT_FALSE(rtl::console::ReadTerminalEntry("xterm-256color", traits));
  // Unset before the odd names, so that their refusal comes from the name alone, and because the
  // entry test above requires the variable to be absent when it runs in the same process.
  unsetenv("TERMINFO");
  // An entry's name becomes part of a path: the empty name, "." and ".." would lead to
  // directories, and "x/../xterm" would reach an entry by a detour.
  for (const char* odd : {"", ".", "..", "x/../xterm", "a:b"}) {
    EXPECT_FALSE(rtl::console::ReadTerminalEntry(odd, traits)) << odd;
  }
}

// One row: the value of TERM, null when it is unset, and the three answers expected for it.
struct TypeCase {
  const char* term;
  bool ecma48;
  bool bce;
  bool codePage437;
};

// Googletest calls this to show a row in its messages. Null needs its own text, as streaming a
// null char pointer is undefined.
void PrintTo(const TypeCase& c, std::ostream* os) { *os << (c.term ? c.term : "(unset)"); }

class TerminalType : public testing::TestWithParam<TypeCase> {};

TEST_P(TerminalType, HasItsScreenAndItsCharacterSet) {
  const TypeCase& c = GetParam();
  const TerminalTraits t = rtl::console::LookUpTerminal(c.term, -1);
  EXPECT_EQ(t.speaksEcma48, c.ecma48);
  EXPECT_EQ(t.backColourErase, c.bce);
  // The character set is asked by name alone, apart from the traits. Both calls also get the null
  // of the unset row.
  EXPECT_EQ(rtl::console::ShowsCodePage437(c.term), c.codePage437);
}

INSTANTIATE_TEST_SUITE_P(
    Types, TerminalType,
    testing::Values(TypeCase{"xterm-256color", true, true, false},
                    TypeCase{"screen", true, false, false},
                    TypeCase{"linux", true, true, false},
                    TypeCase{"vt52", false, false, false},
                    TypeCase{"dumb", false, false, false},
                    TypeCase{"no-such-terminal-here", false, false, false},
                    TypeCase{nullptr, false, false, false},
                    // Without an entry in the databases, yet coloured ECMA-48.
                    TypeCase{"syncterm", true, true, true},
                    TypeCase{"ansi-bbs", true, true, true},
                    TypeCase{"ansi", true, false, true},
                    TypeCase{"pcansi", true, false, true},
                    TypeCase{"pcansi-25", true, false, true},
                    TypeCase{"ansi.sys", true, false, true},
                    TypeCase{"ansi.sysk", true, false, true},
                    TypeCase{"nansi.sys", true, false, true},
                    // Look alike, show other sets.
                    TypeCase{"ansi-nt", true, false, false},
                    TypeCase{"ansi77", true, false, false},
                    TypeCase{"vt100", true, false, false}),
    [](const testing::TestParamInfo<TypeCase>& row) {
      // Test names may hold only letters, digits and underscores, so "ansi.sys", the row with
      // index 12, becomes "ansi_sys_12". The index keeps names apart that differ only in
      // punctuation.
      std::string name = row.param.term ? row.param.term : "unset";
      for (char& ch : name) {
        // The cast matters because isalnum is undefined for a negative char.
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name + "_" + std::to_string(row.index);
    });

}  // namespace
