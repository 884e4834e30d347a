// A whole conversion of the sample by korvconv against two C programs: the
// floor (bench/floor.c), which does the least a run must do, screen and keys
// and locks included, and the baseline (bench/baseline.c), which does only
// the file work. Each runs through pipes (standard output a pipe that is
// read) and in an 80x25 pseudo-terminal. A round runs all six in a shuffled
// order, so that neither a machine that drifts nor the order favours one;
// a ratio is the median over the rounds of the ratio within a round, and the
// times are the child's own CPU (user + system). The peak memory is
// korvconv's alone, from runs of their own.
// Usage: whole_run KORVCONV FLOOR BASELINE SAMPLE_DIR [rounds]   (default 61)
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/child_run.h"
#include "bench/figures.h"

namespace {

namespace fs = std::filesystem;

constexpr double kFloorRatioLimit = 1.25;
constexpr double kBaselineRatioLimit = 2.0;
constexpr double kPeakLimitKiB = 4096;
constexpr int kWarmUpRounds = 2;  // page cache, an existing KORVELLA.DAT
constexpr int kPeakRuns = 5;
const char* const kPipedKeys = "sysop\n\n";

enum Who : std::uint8_t { kKorvconv, kFloor, kBaseline, kWhoCount };
enum Mode : std::uint8_t { kPiped, kTerminal, kModeCount };

const char* const kWhoName[kWhoCount] = {"korvconv", "the floor", "the baseline"};
const char* const kModeName[kModeCount] = {"piped", "terminal"};

struct Contender {
  std::vector<std::string> argv;
  std::string dir;
  std::vector<bench::TypedStep> answers;
};

struct Series {
  std::vector<double> wall;
  std::vector<double> cpu;
};

using Table = std::array<std::array<Series, kModeCount>, kWhoCount>;

bool Succeeded(const bench::ChildRun& run, Who who) {
  if (run.ok && WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) return true;
  std::fprintf(stderr, "whole_run: a run of %s failed (status %d)\n", kWhoName[who], run.status);
  return false;
}

bench::ChildRun RunOnce(const Contender& c, Mode mode) {
  return mode == kTerminal ? bench::RunInTerminal(c.argv, c.dir, c.answers)
                           : bench::RunPiped(c.argv, c.dir, kPipedKeys);
}

// One round: every contender in both modes, in an order of its own.
bool RunRound(const std::array<Contender, kWhoCount>& contenders, std::mt19937& shuffle,
              Table* record) {
  std::vector<std::pair<Who, Mode>> order;
  for (int w = 0; w < kWhoCount; ++w) {
    for (int m = 0; m < kModeCount; ++m) order.emplace_back(Who(w), Mode(m));
  }
  std::shuffle(order.begin(), order.end(), shuffle);
  for (const auto& [who, mode] : order) {
    const bench::ChildRun run = RunOnce(contenders[who], mode);
    if (!Succeeded(run, who)) return false;
    if (record == nullptr) continue;
    (*record)[who][mode].wall.push_back(run.wallSeconds);
    (*record)[who][mode].cpu.push_back(run.cpuSeconds);
  }
  return true;
}

// The median over the rounds of a / b within each round.
double MedianRatio(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (b[i] > 0) ratios.push_back(a[i] / b[i]);
  }
  return bench::Median(ratios);
}

void PrintMode(const Table& t, Mode mode) {
  const Series& korv = t[kKorvconv][mode];
  const Series& floor = t[kFloor][mode];
  const Series& base = t[kBaseline][mode];
  std::printf("  %-8s CPU: korvconv %.3f ms, the floor %.3f ms, the baseline %.3f ms;"
              " wall: %.3f, %.3f, %.3f ms\n",
              kModeName[mode], bench::Median(korv.cpu) * 1e3, bench::Median(floor.cpu) * 1e3,
              bench::Median(base.cpu) * 1e3, bench::Median(korv.wall) * 1e3,
              bench::Median(floor.wall) * 1e3, bench::Median(base.wall) * 1e3);
  std::printf("  %-8s korvconv / the floor, wall (not judged): %.2f\n", kModeName[mode],
              MedianRatio(korv.wall, floor.wall));
  const std::string name = std::string(kModeName[mode]) + " run";
  bench::PrintFigure(name + ", korvconv / the floor (CPU)", MedianRatio(korv.cpu, floor.cpu), "",
                     bench::Bound::AtMost, kFloorRatioLimit);
  bench::PrintFigure(name + ", korvconv / the baseline (CPU)", MedianRatio(korv.cpu, base.cpu),
                     "", bench::Bound::AtMost, kBaselineRatioLimit);
  bench::PrintFigure(name + ", korvconv / the baseline (wall)",
                     MedianRatio(korv.wall, base.wall), "", bench::Bound::AtMost,
                     kBaselineRatioLimit);
}

// The largest peak of korvconv alone over a few piped runs; -1 on a failure.
long PeakKiB(const Contender& korv) {
  long peak = 0;
  for (int i = 0; i < kPeakRuns; ++i) {
    const bench::ChildRun run =
        bench::RunPiped(korv.argv, korv.dir, kPipedKeys, bench::Peak::Measured);
    if (!Succeeded(run, kKorvconv) || run.peakKiB <= 0) return -1;
    peak = std::max(peak, run.peakKiB);
  }
  return peak;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: whole_run KORVCONV FLOOR BASELINE SAMPLE_DIR [rounds]\n");
    return 2;
  }
  const int rounds = argc > 5 ? std::max(1, std::atoi(argv[5])) : 61;
  const fs::path root = bench::ScratchRoot("korv-whole-run");
  if (root.empty()) return 1;
  // korvconv works on the directory its own file is in, so it runs from a copy.
  const fs::path korvDir = bench::CopyOfSample(root, "korvconv", argv[4]);
  fs::copy_file(argv[1], korvDir / "korvconv");
  const std::array<Contender, kWhoCount> contenders = {
      Contender{{(korvDir / "korvconv").string()}, korvDir.string(), bench::ConversionAnswers()},
      Contender{{fs::absolute(argv[2]).string()}, bench::CopyOfSample(root, "floor", argv[4]).string(),
                bench::ConversionAnswers()},
      Contender{{fs::absolute(argv[3]).string()}, bench::CopyOfSample(root, "baseline", argv[4]).string(),
                {}},
  };

  const unsigned seed = std::random_device{}();
  std::mt19937 shuffle(seed);
  Table table;
  bool ok = true;
  for (int round = 0; ok && round < kWarmUpRounds + rounds; ++round) {
    ok = RunRound(contenders, shuffle, round >= kWarmUpRounds ? &table : nullptr);
  }
  const long peak = ok ? PeakKiB(contenders[kKorvconv]) : -1;
  fs::remove_all(root);
  if (!ok || peak < 0) return 1;

  std::printf("whole run of the sample: %d rounds, each of korvconv, the floor and the baseline"
              " piped and in a terminal in a shuffled order (seed %u); medians\n",
              rounds, seed);
  PrintMode(table, kPiped);
  PrintMode(table, kTerminal);
  bench::PrintFigure("peak memory of a piped run of korvconv alone", static_cast<double>(peak),
                     "KiB", bench::Bound::AtMost, kPeakLimitKiB, 0);
  return 0;
}
