// A whole conversion of the sample by korvconv against the baseline program,
// which does only the file work of a conversion, through pipes and in an
// 80x25 pseudo-terminal. The two run alternately, so that a machine that
// slows down or speeds up during the benchmark does so for both; the figures
// are medians.
// Usage: whole_run KORVCONV BASELINE SAMPLE_DIR [runs]   (default 25 runs)
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/child_run.h"
#include "bench/figures.h"

namespace {

namespace fs = std::filesystem;

constexpr double kRatioLimit = 2.0;
constexpr long kPeakLimitKiB = 4096;
constexpr int kWarmUpRounds = 2;  // page cache, an existing KORVELLA.DAT
const char* const kPipedKeys = "sysop\n\n";

struct Series {
  std::vector<double> wall;
  std::vector<double> cpu;
  long peakKiB = 0;
};

struct Contender {
  std::vector<std::string> argv;
  std::string dir;
  std::vector<bench::TypedStep> answers;
};

bool Record(const bench::ChildRun& run, Series& series, const char* what) {
  if (!run.ok || !WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0) {
    std::fprintf(stderr, "whole_run: a run of %s failed (status %d)\n", what, run.status);
    return false;
  }
  series.wall.push_back(run.wallSeconds);
  series.cpu.push_back(run.cpuSeconds);
  if (run.peakKiB > series.peakKiB) series.peakKiB = run.peakKiB;
  return true;
}

bench::ChildRun RunOnce(const Contender& c, bool terminal) {
  return terminal ? bench::RunInTerminal(c.argv, c.dir, c.answers)
                  : bench::RunPiped(c.argv, c.dir, kPipedKeys);
}

void PrintRow(const char* mode, const Series& korv, const Series& base) {
  const double wallRatio = bench::Median(korv.wall) / bench::Median(base.wall);
  const double cpuRatio = bench::Median(korv.cpu) / bench::Median(base.cpu);
  std::printf("  %-9s %7.2f ms %7.2f ms %5.2f %-6s  %7.2f ms %7.2f ms %5.2f %-6s  %5ld KiB %s\n",
              mode, bench::Median(korv.wall) * 1e3, bench::Median(base.wall) * 1e3, wallRatio,
              bench::Verdict(wallRatio, kRatioLimit).c_str(), bench::Median(korv.cpu) * 1e3,
              bench::Median(base.cpu) * 1e3, cpuRatio,
              bench::Verdict(cpuRatio, kRatioLimit).c_str(), korv.peakKiB,
              bench::Verdict(static_cast<double>(korv.peakKiB), kPeakLimitKiB).c_str());
}

fs::path MakeRunDir(const fs::path& root, const char* name, const fs::path& sample) {
  const fs::path dir = root / name;
  fs::create_directory(dir);
  for (const fs::directory_entry& e : fs::directory_iterator(sample)) {
    fs::copy(e.path(), dir / e.path().filename());
  }
  return dir;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: whole_run KORVCONV BASELINE SAMPLE_DIR [runs]\n");
    return 2;
  }
  const int runs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 25;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                        "/korv-whole-run-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path root = pattern;
  // korvconv works on the directory its own file is in, so it runs from a copy.
  const fs::path korvDir = MakeRunDir(root, "korvconv", argv[3]);
  fs::copy_file(argv[1], korvDir / "korvconv");
  const Contender korv{{(korvDir / "korvconv").string()}, korvDir.string(),
                       bench::ConversionAnswers()};
  const Contender base{{fs::absolute(argv[2]).string()},
                       MakeRunDir(root, "baseline", argv[3]).string(), {}};

  Series korvPiped, basePiped, korvTerm, baseTerm;
  bool ok = true;
  for (int round = 0; ok && round < kWarmUpRounds + runs; ++round) {
    Series scratch;
    const bool counted = round >= kWarmUpRounds;
    ok = Record(RunOnce(korv, false), counted ? korvPiped : scratch, "korvconv") &&
         Record(RunOnce(base, false), counted ? basePiped : scratch, "the baseline") &&
         Record(RunOnce(korv, true), counted ? korvTerm : scratch, "korvconv") &&
         Record(RunOnce(base, true), counted ? baseTerm : scratch, "the baseline");
  }
  fs::remove_all(root);
  if (!ok) return 1;

  std::printf("whole run of the sample: median of %d runs each, korvconv and the baseline"
              " alternating (ratio target <= %.1f, peak <= %ld KiB)\n",
              runs, kRatioLimit, kPeakLimitKiB);
  std::printf("  %-9s %10s %10s %5s %-6s  %10s %10s %5s %-6s  %s\n", "", "wall korv", "baseline",
              "ratio", "", "CPU korv", "baseline", "ratio", "", "peak RSS korv");
  PrintRow("pipes", korvPiped, basePiped);
  PrintRow("terminal", korvTerm, baseTerm);
  return 0;
}
