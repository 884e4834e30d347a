// A full conversion in an 80x25 pseudo-terminal: the bytes sent against the
// fewest that show the same rows (see minimum_output.h), and, from a log of
// strace -e trace=write, how many write(2) calls carried them.
// Usage: terminal_output [--dir DIR] [--term TERM] [--write-log FILE]
//                        [--library-calls N] -- COMMAND [ARGS...]
// TERM (xterm-256color by default) names the terminal; one whose terminfo
// entry lacks back-colour erase (screen) is judged against the minimum of
// such a terminal.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/child_run.h"
#include "bench/figures.h"
#include "bench/minimum_output.h"
#include "bench/screen_history.h"
#include "bench/sent_bytes.h"

namespace {

constexpr double kBytesLimit = 1.1;  // times the minimum
constexpr double kWritesPerCallLimit = 1.1;

struct Options {
  std::string dir = ".";
  std::string writeLog;
  std::string term = "xterm-256color";
  long libraryCalls = 0;
  std::vector<std::string> command;
};

bool ParseOptions(int argc, char** argv, Options& o) {
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; i += 2) {
    if (i + 1 >= argc) return false;
    const std::string name = argv[i];
    if (name == "--dir") {
      o.dir = argv[i + 1];
    } else if (name == "--term") {
      o.term = argv[i + 1];
    } else if (name == "--write-log") {
      o.writeLog = argv[i + 1];
    } else if (name == "--library-calls") {
      o.libraryCalls = std::atol(argv[i + 1]);
    } else {
      return false;
    }
  }
  for (++i; i < argc; ++i) o.command.emplace_back(argv[i]);
  return !o.command.empty();
}

struct Writes {
  long calls = 0;
  long bytes = 0;
};

// Lines of `strace -y` such as `1234 write(4</dev/pts/3>, "..."..., 61) = 61`:
// the program writes the terminal through a descriptor of its own (a
// non-blocking reopen of its standard output), so the terminal is found by
// the path strace shows, not by the number 1.
bool WritesTheTerminal(const std::string& line, std::size_t at) {
  std::size_t i = at + 6;  // past "write("
  while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
  return line.compare(i, 10, "</dev/pts/") == 0;
}

Writes CountWrites(const std::string& log) {
  Writes w;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    const std::size_t at = line.find("write(");
    if (at == std::string::npos || line.find_first_not_of("0123456789 ") < at) continue;
    if (!WritesTheTerminal(line, at)) continue;
    const std::size_t result = line.rfind(" = ");
    ++w.calls;
    if (result != std::string::npos) w.bytes += std::atol(line.c_str() + result + 3);
  }
  return w;
}

void PrintBytes(const Options& o, const std::string& output, const bench::MinimumOutput& least) {
  const bench::SentBytes sent = bench::ClassifySent(output);
  const double ratio = static_cast<double>(output.size()) / static_cast<double>(least.Total());
  std::printf("  bytes sent    %6zu: text %ld, %ld SGR %ld B, %ld cursor moves %ld B,"
              " %ld erases %ld B, other %ld B\n",
              output.size(), sent.text, sent.sgrCount, sent.sgrBytes, sent.moveCount,
              sent.moveBytes, sent.eraseCount, sent.eraseBytes, sent.otherBytes);
  std::printf("  minimum       %6ld: glyphs %ld, %ld attribute changes %ld B, moves %ld B,"
              " clear %ld B\n",
              least.Total(), least.glyphBytes, least.attributeChanges, least.attributeBytes,
              least.moveBytes, least.clearBytes);
  bench::PrintFigure(o.term + " terminal: bytes sent / the minimum", ratio, "",
                     bench::Bound::AtMost, kBytesLimit, 3);
}

void PrintWrites(const Options& o, std::size_t sentBytes) {
  const Writes w = CountWrites(o.writeLog);
  std::printf("  write(2) to the terminal: %ld calls, %ld bytes (the terminal got %zu)\n",
              w.calls, w.bytes, sentBytes);
  if (o.libraryCalls <= 0) return;
  if (w.calls == 0) {
    // A log without the terminal's writes says nothing about them.
    std::printf("  writes per library call: not measured (no write to the terminal logged)\n");
    return;
  }
  // The exit's restore of the terminal is one more write than the calls.
  const double perCall = static_cast<double>(w.calls) / static_cast<double>(o.libraryCalls + 1);
  std::printf("  over %ld library calls and the exit\n", o.libraryCalls);
  bench::PrintFigure(o.term + " terminal: write(2) calls per library call", perCall, "",
                     bench::Bound::AtMost, kWritesPerCallLimit);
}

// As the program decides it: the terminfo entry's "bce" flag.
bool TerminalHasBackColourErase(const std::string& term) {
  const std::string ask = "tput -T '" + term + "' bce";
  return std::system(ask.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseOptions(argc, argv, o)) {
    std::fprintf(stderr, "usage: terminal_output [--dir DIR] [--write-log FILE]"
                         " [--library-calls N] -- COMMAND [ARGS...]\n");
    return 2;
  }
  const bench::ChildRun run =
      bench::RunInTerminal(o.command, o.dir, bench::ConversionAnswers(), o.term);
  if (!run.ok || !WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0) {
    std::fprintf(stderr, "terminal_output: the run failed (status %d)\n", run.status);
    return 1;
  }
  const bench::ShownRun shown =
      bench::ReplayOnTerminal(run.output, bench::kTerminalRows, bench::kTerminalColumns);
  const bool bce = TerminalHasBackColourErase(o.term);
  std::printf("terminal output of a full conversion in an %dx%d %s terminal, %s"
              " (%zu rows shown)\n",
              bench::kTerminalColumns, bench::kTerminalRows, o.term.c_str(),
              bce ? "with back-colour erase" : "without back-colour erase", shown.rows.size());
  PrintBytes(o, run.output, bench::MinimumFor(shown, bce));
  if (!o.writeLog.empty()) PrintWrites(o, run.output.size());
  return 0;
}
