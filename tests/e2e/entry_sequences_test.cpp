// A whole conversion sends only what the terminal's description lists: the
// colours it has (an entry of eight gets a bright foreground as bold and
// its colour, the PC and BBS way), bold and blink, the cursor's show at the
// end and a scroll region only where listed.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/support/addon_dir.h"
#include "tests/support/sample_config.h"
#include "tests/support/vterm_pty.h"

namespace {

using testsupport::AddonDir;
using testsupport::VtermPty;

// What a terminal may be sent beyond cursor moves, erases and the cursor
// report: the SGR parameters, the cursor's show, the DEC cursor save and
// restore.
struct Allowed {
  std::set<int> sgr;
  bool showCursor = false;
  bool saveCursor = false;
};

std::set<int> Range(int from, int to) {
  std::set<int> r;
  for (int i = from; i <= to; ++i) r.insert(i);
  return r;
}

std::set<int> Join(std::vector<std::set<int>> sets) {
  std::set<int> all;
  for (const std::set<int>& s : sets) all.insert(s.begin(), s.end());
  return all;
}

// Every escape sequence of the wire that is not allowed, one a line.
std::string Disallowed(const std::string& wire, const Allowed& allowed) {
  std::string found;
  for (std::size_t i = 0; i < wire.size(); ++i) {
    if (wire[i] != '\x1b' || i + 1 >= wire.size()) continue;
    if (wire[i + 1] != '[') {
      const char c = wire[i + 1];
      if (!((c == '7' || c == '8') && allowed.saveCursor)) found += std::string("ESC ") + c + "\n";
      continue;
    }
    std::size_t end = i + 2;
    while (end < wire.size() && (wire[end] < 0x40 || wire[end] > 0x7E)) ++end;
    if (end == wire.size()) break;
    const std::string params = wire.substr(i + 2, end - i - 2);
    const char final = wire[end];
    bool ok = false;
    if (final == 'm') {
      ok = true;
      std::size_t from = 0;
      for (std::size_t semi; from <= params.size(); from = semi + 1) {
        semi = params.find(';', from);
        if (semi == std::string::npos) semi = params.size();
        const std::string p = params.substr(from, semi - from);
        ok = ok && allowed.sgr.count(p.empty() ? 0 : std::stoi(p)) == 1;
      }
    } else if (final == 'h' || final == 'l') {
      ok = params == "?25" && final == 'h' && allowed.showCursor;
    } else if (final == 'H' || final == 'K') {
      ok = params.find_first_not_of("0123456789;") == std::string::npos;
    } else {
      ok = (final == 'J' && params == "2") || (final == 'n' && params == "6");
    }
    if (!ok) found += "CSI " + params + final + "\n";
    i = end;
  }
  return found;
}

struct EntryCase {
  const char* term;
  Allowed allowed;
};

TEST(EntrySequences, AConversionSendsNothingTheEntryLacks) {
  const std::set<int> colours = Join({Range(30, 37), Range(40, 47)});
  const EntryCase cases[] = {
      {"xterm-256color", {Join({{0, 5, 25}, colours, Range(90, 97)}), true, true}},
      {"ansi", {Join({{0, 1, 5}, colours}), false, false}},
      {"syncterm", {Join({{0, 1, 5}, colours}), false, false}},
      {"vt100", {{0, 1, 5}, false, true}},
  };
  for (const EntryCase& c : cases) {
    AddonDir dir;
    dir.Write("KORVELLA.CFG", testsupport::kSampleCfg);
    VtermPty term(25, 80);
    ASSERT_TRUE(term.Start({dir.InstallProgram()}, dir.path(), {std::string("TERM=") + c.term})) << c.term;
    ASSERT_TRUE(term.WaitForText("here:")) << c.term;
    term.Send("sysop\r");
    ASSERT_TRUE(term.WaitForText("PAUSE")) << c.term;
    term.Send(" ");
    ASSERT_TRUE(term.WaitExit()) << c.term;
    EXPECT_EQ(term.ExitCode(), 0) << c.term;
    EXPECT_EQ(dir.Read("KORVELLA.DAT"), testsupport::kSampleDat) << c.term;
    EXPECT_EQ(Disallowed(term.Output(), c.allowed), "") << c.term;
  }
}

}  // namespace
