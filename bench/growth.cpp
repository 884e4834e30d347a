// Reading a KORVELLA.CFG that has grown to 1, 10 and 100 MB, in the two
// shapes of big_cfg.h: a whole conversion through pipes for each, its wall
// and CPU time (user + system of the child) beyond a run on the sample, per
// MB, and its peak memory (of korvconv alone). The reading is linear when
// the CPU per MB does not grow with the size (a reading that rescans would
// cost ten times as much per MB at 100 MB as at 10), its memory constant
// when the peak does not grow with the file, and its speed the MB read per
// second of CPU above the sample's run, at 100 MB.
// Usage: growth KORVCONV SAMPLE_DIR
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/big_cfg.h"
#include "bench/child_run.h"
#include "bench/figures.h"

namespace {

namespace fs = std::filesystem;

constexpr long kMegabyte = 1024 * 1024;
constexpr long kSizesMb[] = {1, 10, 100};
constexpr int kRunsPerSize = 5;  // the median of these
// CPU per MB at 100 MB at most this many times that at 10 MB counts as
// linear (the slack is for a busy machine), and a peak within this many KiB
// of the sample run's as constant.
constexpr double kLinearLimit = 1.5;
constexpr long kConstantMemoryKiB = 256;
constexpr double kRateLimitMbPerSecond = 1000;
const char* const kPipedKeys = "sysop\n\n";

struct Figure {
  double wall = 0;
  double cpu = 0;
  long peakKiB = 0;
  bool ok = true;
};

Figure Measure(const std::string& korvconv, const std::string& dir) {
  std::vector<double> wall;
  std::vector<double> cpu;
  Figure f;
  auto succeeded = [](const bench::ChildRun& run) {
    return run.ok && WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0;
  };
  for (int i = 0; i < kRunsPerSize; ++i) {
    const bench::ChildRun run = bench::RunPiped({korvconv}, dir, kPipedKeys);
    f.ok = f.ok && succeeded(run);
    wall.push_back(run.wallSeconds);
    cpu.push_back(run.cpuSeconds);
  }
  // The memory from a run of its own: measuring it stops the child once.
  const bench::ChildRun traced = bench::RunPiped({korvconv}, dir, kPipedKeys, bench::Peak::Measured);
  f.ok = f.ok && succeeded(traced) && traced.peakKiB > 0;
  f.peakKiB = traced.peakKiB;
  f.wall = bench::Median(wall);
  f.cpu = bench::Median(cpu);
  return f;
}

// Returns false when a run failed.
bool GrowShape(bench::CfgShape shape, const std::string& korvconv, const fs::path& dir,
               const Figure& sample) {
  std::printf("  %s\n", bench::ShapeName(shape));
  std::vector<double> cpuPerMb;
  long widest = 0;
  double rate = 0;
  for (long mb : kSizesMb) {
    if (!bench::WriteBigCfg(shape, mb * kMegabyte, (dir / "KORVELLA.CFG").string())) return false;
    const Figure f = Measure(korvconv, dir.string());
    if (!f.ok) return false;
    const double mbs = static_cast<double>(mb);
    cpuPerMb.push_back((f.cpu - sample.cpu) / mbs);
    rate = f.cpu > sample.cpu ? mbs / (f.cpu - sample.cpu) : 0;
    widest = std::max(widest, std::labs(f.peakKiB - sample.peakKiB));
    std::printf("    %4ld MB: wall %8.1f ms (%6.2f ms/MB), CPU %8.1f ms (%6.2f ms/MB), peak %5ld KiB\n",
                mb, f.wall * 1e3, (f.wall - sample.wall) * 1e3 / mbs, f.cpu * 1e3,
                cpuPerMb.back() * 1e3, f.peakKiB);
  }
  const std::string shapeName = bench::ShapeName(shape);
  bench::PrintFigure(shapeName + ": reading at 100 MB, MB per second of CPU above the sample's run",
                     rate, "MB/s", bench::Bound::AtLeast, kRateLimitMbPerSecond, 0);
  bench::PrintFigure(shapeName + ": CPU per MB at 100 MB / that at 10 MB",
                     cpuPerMb[2] / cpuPerMb[1], "", bench::Bound::AtMost, kLinearLimit);
  bench::PrintFigure(shapeName + ": peak memory off the sample run's, largest",
                     static_cast<double>(widest), "KiB", bench::Bound::AtMost,
                     static_cast<double>(kConstantMemoryKiB), 0);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: growth KORVCONV SAMPLE_DIR\n");
    return 2;
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/korv-growth-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path dir = pattern;
  for (const fs::directory_entry& e : fs::directory_iterator(argv[2])) {
    fs::copy(e.path(), dir / e.path().filename());
  }
  // korvconv works on the directory its own file is in.
  const std::string korvconv = (dir / "korvconv").string();
  fs::copy_file(argv[1], korvconv);
  const Figure sample = Measure(korvconv, dir.string());
  bool ok = sample.ok;
  if (ok) {
    std::printf("growth: a conversion of a grown KORVELLA.CFG through pipes, median of %d runs"
                " (the sample: wall %.2f ms, CPU %.2f ms, peak %ld KiB)\n",
                kRunsPerSize, sample.wall * 1e3, sample.cpu * 1e3, sample.peakKiB);
    ok = GrowShape(bench::CfgShape::LongFirstLine, korvconv, dir, sample) &&
         GrowShape(bench::CfgShape::EmptyLinesBeforeNumber, korvconv, dir, sample);
  }
  fs::remove_all(dir);
  if (!ok) std::fprintf(stderr, "growth: a run failed\n");
  return ok ? 0 : 1;
}
