// What the terminal's type says: the entry read directly gives the library's
// answers for every entry installed and for hand-made entries of odd
// values, the types without entries and the PC and BBS types are known.
#include "rtl/posix/console/terminfo.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using rtl::console::TerminalTraits;

// Flattens the traits this file checks into one string, so a single EXPECT_EQ compares them
// together and a failure shows them side by side. ListsTheSequencesItTakes spells its expected
// values in exactly this form: a label or an order changed here must be changed there too.
std::string Describe(const TerminalTraits& t) {
  const rtl::console::TerminalAbilities& a = t.abilities;
  auto bit = [](bool b) { return b ? "1" : "0"; };
  return std::string("{ecma48 ") + bit(t.speaksEcma48) + ", bce " + bit(t.backColourErase) +
         ", reports " + bit(t.reportsCursor) + ", colours " + std::to_string(a.colours) + ", bold " +
         bit(a.bold) + ", blink " + bit(a.blink) + ", cursor " + bit(a.showCursor) + ", region " +
         bit(a.scrollRegion) + "}";
}

// Every entry name of the system databases (aliases included).
std::set<std::string> InstalledEntries() {
  std::set<std::string> names;
  for (const char* dir : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
    std::error_code ec;
    // With the error_code forms a directory that does not exist sets ec and yields no names
    // instead of throwing, so a system holding only some of the three databases still works.
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      // Depth 0 holds the subdirectories named by first letter, depth 1 the entries in them, as in
      // x/xterm. Links are followed, so an alias that is a symbolic link counts as an entry of its
      // own, and the set merges a name found in several databases.
      if (it->is_regular_file(ec) && it.depth() == 1) names.insert(it->path().filename().string());
    }
  }
  return names;
}

TEST(TerminalEntry, ReadDirectlyItGivesTheLibrarysAnswersForEveryInstalledEntry) {
  // Either variable would send the library to other directories than those listed here, and the
  // two answers would no longer come from the same entry.
  ASSERT_EQ(getenv("TERMINFO"), nullptr);
  ASSERT_EQ(getenv("TERMINFO_DIRS"), nullptr);
  const std::set<std::string> names = InstalledEntries();
  // With hardly any names the loop below would compare next to nothing and still pass.
  ASSERT_GT(names.size(), 10u) << "no terminfo database";
  int readHere = 0;
  int ecma48 = 0;
  int bce = 0;
  for (const std::string& name : names) {
    TerminalTraits direct;
    // An entry that the direct reader declines is skipped, not failed. The count keeps this from
    // hiding a reader that declines too much: of 1000 names more than 900 must be read.
    if (!rtl::console::ReadTerminalEntry(name, direct)) continue;
    ++readHere;
    ecma48 += direct.speaksEcma48 ? 1 : 0;
    bce += direct.backColourErase ? 1 : 0;
    const TerminalTraits library = rtl::console::LookUpTerminalThroughLibrary(name.c_str(), -1);
    EXPECT_EQ(Describe(direct), Describe(library)) << name;
  }
  // Nearly all are read here, and both answers occur both ways.
  EXPECT_GT(readHere, static_cast<int>(names.size()) * 9 / 10);
  EXPECT_GT(ecma48, 0);
  EXPECT_LT(ecma48, readHere);
  EXPECT_GT(bce, 0);
  EXPECT_LT(bce, readHere);
}

// With TERMINFO set the library's search is another, and it decides.
TEST(TerminalEntry, AnEnvironmentThatChangesTheSearchLeavesItToTheLibrary) {
  TerminalTraits traits;
  // Shows first that the entry can be read, so the refusal after setenv comes from the variable
  // and not from a missing entry.
  EXPECT_TRUE(rtl::console::ReadTerminalEntry("xterm-256color", traits));
  setenv("TERMINFO", "/nonexistent", 1);
  EXPECT_FALSE(rtl::console::ReadTerminalEntry("xterm-256color", traits));
  // The names below must be refused for their own sake, so the variable has to be gone first. The
  // environment belongs to the whole process, and other tests here count on it being unset.
  unsetenv("TERMINFO");
  for (const char* odd : {"", ".", "..", "x/../xterm", "a:b"}) {
    EXPECT_FALSE(rtl::console::ReadTerminalEntry(odd, traits)) << odd;
  }
}

// A compiled entry as term(5) lays it out, made by hand so that its bytes
// can hold what tic never writes.
struct HandMade {
  // The maps are sorted by index, and Compile relies on it: the last key plus one is the length of
  // the section.
  std::map<int, unsigned char> flags;  // by index; the others 0
  std::map<int, int> numbers;          // by index; the others -1, absent
  // By index: a string, or none for a cancelled one (-2); the others absent.
  std::map<int, std::optional<std::string>> strings;
};

// Low byte first, as the format wants it on every machine. Negative markers need no special case:
// -1 becomes FF FF and -2 becomes FE FF.
void PutShort(std::vector<unsigned char>& out, int v) {
  out.push_back(static_cast<unsigned char>(v & 0xFF));
  out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}

// Writes the sections in their fixed order: a header of six shorts, the name, flags, numbers,
// string offsets and the string table. The table is built first because the header states its
// size.
std::vector<unsigned char> Compile(const std::string& name, const HandMade& e) {
  bool wide = false;
  // One number outside 16 bits switches all numbers of the entry to 32 bits: 0x10000 and -70000 do
  // so, 32767 does not.
  for (const auto& [index, value] : e.numbers) wide = wide || value > 32767 || value < -32768;
  // A section has no gaps, so it runs from index 0 to the highest one used: kBce, 28, alone makes
  // 29 flag bytes.
  const int flagCount = e.flags.empty() ? 0 : e.flags.rbegin()->first + 1;
  const int numberCount = e.numbers.empty() ? 0 : e.numbers.rbegin()->first + 1;
  const int stringCount = e.strings.empty() ? 0 : e.strings.rbegin()->first + 1;
  std::string table;
  std::vector<int> offsets(static_cast<std::size_t>(stringCount), -1);
  for (const auto& [index, value] : e.strings) {
    if (!value) {
      // A cancelled string has only its marker in the offsets and no bytes in the table.
      offsets[static_cast<std::size_t>(index)] = -2;
      continue;
    }
    // Taken before the text is appended, so it points at the first byte. In the "region" case kCsr
    // gets 0, kCup 17 (16 characters and a NUL before it), kRc 34 and kSc 37. An empty string
    // still gets an offset and a NUL, which keeps it distinct from an absent one.
    offsets[static_cast<std::size_t>(index)] = static_cast<int>(table.size());
    table += *value;
    table += '\0';
  }
  std::vector<unsigned char> out;
  // The magic number tells a reader how wide the numbers are: octal 0432 for 16 bits, octal 01036
  // for 32.
  PutShort(out, wide ? 01036 : 0432);
  // The size includes the NUL that is written after the name.
  PutShort(out, static_cast<int>(name.size() + 1));
  PutShort(out, flagCount);
  PutShort(out, numberCount);
  PutShort(out, stringCount);
  PutShort(out, static_cast<int>(table.size()));
  out.insert(out.end(), name.begin(), name.end());
  out.push_back(0);
  for (int i = 0; i < flagCount; ++i) out.push_back(e.flags.count(i) ? e.flags.at(i) : 0);
  // Numbers must start at an even offset. "korv-plain" needs the filler, with 12 bytes of header,
  // 11 of name and no flags making 23; "korv-bce_1" has 29 flags more, comes to 52 and needs none.
  if (out.size() % 2 != 0) out.push_back(0);
  for (int i = 0; i < numberCount; ++i) {
    const int v = e.numbers.count(i) ? e.numbers.at(i) : -1;
    PutShort(out, v);
    // The high half follows the low one: 0x10000 is written 00 00 01 00. The shift keeps the sign,
    // so an absent -1 is FF in all four bytes.
    if (wide) PutShort(out, v >> 16);
  }
  // Offsets stay 16 bits even where the numbers are wide.
  for (const int offset : offsets) PutShort(out, offset);
  out.insert(out.end(), table.begin(), table.end());
  return out;
}

// Indexes in term.h's order.
constexpr int kGn = 6, kHc = 7, kBce = 28;
constexpr int kColors = 13;
constexpr int kCsr = 3, kCup = 10, kCnorm = 16, kBlink = 26, kBold = 27, kRc = 126, kSc = 128, kU7 = 294;

// The base of all the cases: cursor addressing and eight colours, nothing else. Each case then
// changes little, so a mismatch points at what it changed.
HandMade AnsiLike() {
  HandMade e;
  e.strings[kCup] = "\x1b[%i%p1%d;%p2%dH";
  e.numbers[kColors] = 8;
  return e;
}

struct HandMadeCase {
  const char* name;
  HandMade entry;
};

HandMadeCase With(const char* name, void (*change)(HandMade&)) {
  HandMade e = AnsiLike();
  change(e);
  return {name, e};
}

// Every value a byte of the entry can hold, read as the library reads it:
// a flag is set only by the byte 1, a negative number is none, an empty or
// cancelled string lists nothing.
TEST(TerminalEntry, HandMadeEntriesAreReadAsTheLibraryReadsThem) {
  const HandMadeCase cases[] = {
      With("plain", [](HandMade&) {}),
      With("bce_1", [](HandMade& e) { e.flags[kBce] = 1; }),
      With("bce_2", [](HandMade& e) { e.flags[kBce] = 2; }),
      With("bce_7f", [](HandMade& e) { e.flags[kBce] = 0x7F; }),
      With("bce_80", [](HandMade& e) { e.flags[kBce] = 0x80; }),
      With("bce_cancelled", [](HandMade& e) { e.flags[kBce] = 0xFE; }),
      With("bce_ff", [](HandMade& e) { e.flags[kBce] = 0xFF; }),
      With("generic_1", [](HandMade& e) { e.flags[kGn] = 1; }),
      With("generic_2", [](HandMade& e) { e.flags[kGn] = 2; }),
      With("hard_copy_1", [](HandMade& e) { e.flags[kHc] = 1; }),
      With("hard_copy_2", [](HandMade& e) { e.flags[kHc] = 2; }),
      With("colours_16", [](HandMade& e) { e.numbers[kColors] = 16; }),
      With("colours_256", [](HandMade& e) { e.numbers[kColors] = 256; }),
      With("colours_wide", [](HandMade& e) { e.numbers[kColors] = 0x10000; }),
      With("colours_0", [](HandMade& e) { e.numbers[kColors] = 0; }),
      With("colours_cancelled", [](HandMade& e) { e.numbers[kColors] = -2; }),
      With("colours_minus_3", [](HandMade& e) { e.numbers[kColors] = -3; }),
      With("colours_largest", [](HandMade& e) { e.numbers[kColors] = 32767; }),
      With("colours_wide_negative", [](HandMade& e) {
        // Below -32768, so a negative number is also tried in the 32-bit layout.
        e.numbers[kColors] = -70000;
      }),
      With("no_cup", [](HandMade& e) { e.strings.erase(kCup); }),
      With("cup_cancelled", [](HandMade& e) { e.strings[kCup] = std::nullopt; }),
      With("reports", [](HandMade& e) { e.strings[kU7] = "\x1b[6n"; }),
      With("reports_otherwise", [](HandMade& e) { e.strings[kU7] = "\x1b[?6n"; }),
      With("reports_cancelled", [](HandMade& e) { e.strings[kU7] = std::nullopt; }),
      With("cursor_shown", [](HandMade& e) { e.strings[kCnorm] = "\x1b[?25h"; }),
      With("cursor_empty", [](HandMade& e) { e.strings[kCnorm] = ""; }),
      With("bold_and_blink", [](HandMade& e) {
        e.strings[kBold] = "\x1b[1m";
        e.strings[kBlink] = "\x1b[5m";
      }),
      With("region", [](HandMade& e) {
        e.strings[kCsr] = "\x1b[%i%p1%d;%p2%dr";
        // The literal is split because a hex escape takes every hex digit that follows, and the 7
        // would become part of it.
        e.strings[kSc] = "\x1b" "7";
        e.strings[kRc] = "\x1b" "8";
      }),
      With("region_without_restore", [](HandMade& e) {
        e.strings[kCsr] = "\x1b[%i%p1%d;%p2%dr";
        e.strings[kSc] = "\x1b" "7";
      }),
  };
  const testsupport::ScratchDir dir("terminfo");
  // The library looks in a subdirectory named by the entry's first letter, which the prefix
  // "korv-" makes k for every case.
  fs::create_directories(dir / "k");
  // This leads only the library to the scratch directory. ReadTerminalEntry declines while it is
  // set, so the bytes go straight to ParseTerminalEntry.
  setenv("TERMINFO", dir.path().c_str(), 1);
  for (const HandMadeCase& c : cases) {
    const std::string name = std::string("korv-") + c.name;
    const std::vector<unsigned char> bytes = Compile(name, c.entry);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the library opens it.
    std::ofstream(dir / "k" / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    TerminalTraits direct;
    ASSERT_TRUE(rtl::console::ParseTerminalEntry(bytes.data(), bytes.size(), direct)) << c.name;
    const TerminalTraits library = rtl::console::LookUpTerminalThroughLibrary(name.c_str(), -1);
    EXPECT_EQ(Describe(direct), Describe(library)) << c.name;
  }
  unsetenv("TERMINFO");
}

struct TypeCase {
  const char* term;
  bool ecma48;
  bool bce;
  bool codePage437;
};

// GoogleTest calls this to print the parameter. A null term must be caught here, as streaming a
// null char pointer is undefined.
void PrintTo(const TypeCase& c, std::ostream* os) { *os << (c.term ? c.term : "(unset)"); }

class TerminalType : public testing::TestWithParam<TypeCase> {};

TEST_P(TerminalType, HasItsScreenAndItsCharacterSet) {
  const TypeCase& c = GetParam();
  const TerminalTraits t = rtl::console::LookUpTerminal(c.term, -1);
  EXPECT_EQ(t.speaksEcma48, c.ecma48);
  EXPECT_EQ(t.backColourErase, c.bce);
  EXPECT_EQ(rtl::console::ShowsCodePage437(c.term), c.codePage437);
}

// What the renderer may send each: the BBS types without entries speak
// ANSI-BBS, the entries as they list it.
TEST(TerminalType, ListsTheSequencesItTakes) {
  struct Case {
    const char* term;
    const char* described;
  } cases[] = {
      {"xterm-256color", "{ecma48 1, bce 1, reports 1, colours 256, bold 1, blink 1, cursor 1, region 1}"},
      {"ansi", "{ecma48 1, bce 0, reports 1, colours 8, bold 1, blink 1, cursor 0, region 0}"},
      {"pcansi", "{ecma48 1, bce 0, reports 0, colours 8, bold 1, blink 1, cursor 0, region 0}"},
      {"vt100", "{ecma48 1, bce 0, reports 1, colours 0, bold 1, blink 1, cursor 0, region 1}"},
      {"syncterm", "{ecma48 1, bce 1, reports 1, colours 8, bold 1, blink 1, cursor 0, region 0}"},
      {"ansi-bbs", "{ecma48 1, bce 1, reports 1, colours 8, bold 1, blink 1, cursor 0, region 0}"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Describe(rtl::console::LookUpTerminal(c.term, -1)), c.described) << c.term;
  }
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
      // GoogleTest takes only letters, digits and underscores in a parameter's name, and no name
      // twice. The index keeps apart types that become alike: "ansi.sys" in row 12 gives
      // "ansi_sys_12".
      std::string name = row.param.term ? row.param.term : "unset";
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name + "_" + std::to_string(row.index);
    });

}  // namespace
