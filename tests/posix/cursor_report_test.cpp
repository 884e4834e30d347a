// The terminal's cursor report among the keys typed while the start-up
// waits for it.
#include "rtl/posix/console/cursor_report.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One stream of typed bytes and what must come out of it: the report's column and the bytes left
// over as keys.
struct ScanCase {
  const char* name;
  std::string bytes;
  int column;        // the report's; 0 where none completes
  std::string kept;  // the keys, and a report begun, in order
};

TEST(CursorReport, IsPickedOutOfTheKeysTypedMeanwhile) {
  const ScanCase cases[] = {
      {"the report alone", "\x1b[2;2R", 2, ""},
      {"keys before it", "ab\x1b[2;3R", 3, "ab"},
      {"a cursor key before it", "\x1b[A\x1b[2;2R", 2, "\x1b[A"},
      {"an Esc before it", "\x1b\x1b[2;2R", 2, "\x1b"},
      {"Ctrl-Left, which looks like it up to its end", "\x1b[1;5D", 0, "\x1b[1;5D"},
      {"Shift-F3, which looks like one on row 1", "\x1b[1;2R\x1b[2;3R", 3, "\x1b[1;2R"},
      {"no row", "\x1b[;2R", 0, "\x1b[;2R"},
      {"no column", "\x1b[2;R", 0, "\x1b[2;R"},
      {"a wide terminal", "\x1b[12;131R", 131, ""},
      {"cut off by the end of the wait", "x\x1b[2;", 0, "x\x1b[2;"},
      {"too long for a report", "\x1b[2;12345678901234R", 0, "\x1b[2;12345678901234R"},
  };
  for (const ScanCase& c : cases) {
    rtl::console::CursorReportScanner scanner;
    int column = 0;
    std::size_t at = 0;
    // The loop stops on the byte that completes a report, so `at` is then the index of its final
    // R; with no report it runs on to the full size.
    for (; at < c.bytes.size(); ++at) {
      if (scanner.Feed(static_cast<unsigned char>(c.bytes[at]))) {
        column = scanner.Column();
        break;
      }
    }
    // Called in each case, also after a completed report, where it must add nothing: "the report
    // alone" still expects no kept bytes.
    scanner.KeepUnfinishedReport();
    EXPECT_EQ(column, c.column) << c.name;
    // "\x1b[2;2R" is 6 bytes: the loop breaks at index 5, and 5 + 1 = 6. This works only while a
    // case's report stands at the end of its bytes.
    EXPECT_EQ(at + (column != 0 ? 1 : 0), c.bytes.size()) << c.name << ": nothing is read past the report";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(scanner.Kept()), scanner.KeptCount()), c.kept) << c.name;
  }
}

}  // namespace
