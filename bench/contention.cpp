// Many nodes converting at once: N runs of korvconv released at the same
// moment on one copy of the sample (`korvconv -C DIR`, the keys "nodeK",
// Enter, Enter through a pipe), against the queued floor (bench/floor.c
// built with KORV_FLOOR_QUEUE): the same file work, each lock taken in turn
// behind an flock(2) of the directory, the kernel's own queue and the least
// such a batch can cost. For N = 1, 8, 32 and 128:
//   CPU     the batch's CPU (user + system of every run), korvconv against
//           the floor: the median over rounds of the ratio within a round,
//           with its quartiles and range;
//   sleeps  the voluntary context switches of a batch beyond those of N
//           lone runs, per hand-off (each of the two locks passes from run
//           to run N - 1 times);
//   wall    from the release to the last run's end;
//   calls   system calls per run, from a batch of its own with every run
//           under `strace -c` (its times are not for comparison).
// Every run must end with exit code 0 and its listing, and the KORVELLA.DAT
// left must be whole: the sample's conversion with one of the batch's
// handles. A round runs every N of both contenders in a shuffled order.
// Usage: contention KORVCONV QUEUED_FLOOR SAMPLE_DIR [rounds]   (default 11)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/child_run.h"
#include "bench/figures.h"

namespace {

namespace fs = std::filesystem;

constexpr std::array<int, 4> kNodes = {1, 8, 32, 128};
constexpr int kJudgedNodes = 128;
constexpr double kFloorRatioLimit = 1.3;
constexpr int kWarmUpRounds = 1;

enum Who : std::size_t { kKorvconv, kFloor, kWhoCount };

std::string Handle(int node) { return "node" + std::to_string(node); }

struct Contender {
  std::vector<std::string> argv;  // for the add-on directory
  fs::path dir;                   // the one copy of the sample its runs share
};

struct Batch {
  bool ok = false;
  double cpu = 0;     // seconds, all runs
  double wall = 0;    // seconds, release to the last end
  long sleeps = 0;    // voluntary context switches, all runs
  long calls = 0;     // system calls, all runs (traced batches only)
};

bool WriteAll(int fd, const std::string& bytes) {
  return ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

// One run waiting at the gate: its keys in a pipe, its screen and standard
// error to a file of its own, said ready on `ready` before it waits.
pid_t StartRun(const std::vector<std::string>& argv, const fs::path& dir, const std::string& keys,
               const fs::path& screen, int gate, int gateOpen, int ready) {
  int input[2];
  if (::pipe(input) != 0) return -1;
  if (!WriteAll(input[1], keys)) return -1;  // a few bytes: the pipe holds them
  ::close(input[1]);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(gateOpen);
    const int out = ::open(screen.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0 || ::dup2(input[0], 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0) _exit(126);
    if (::chdir(dir.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    char go = 0;
    if (::write(ready, "r", 1) != 1 || ::read(gate, &go, 1) != 0) _exit(126);
    ::execvp(args[0], args.data());
    _exit(127);
  }
  ::close(input[0]);
  return pid;
}

std::string Contents(const fs::path& file) {
  std::string text;
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char chunk[4096];
  for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) {
    text.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

// The calls strace -c counted: the "total" row's calls column.
long TracedCalls(const fs::path& counts) {
  std::ifstream in(counts);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
    if (w.size() >= 5 && w.back() == "total") return std::atol(w[3].c_str());
  }
  return -1;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// KORVELLA.DAT as a lone run with `handle` leaves it, given `reference`,
// the file a lone run with "node1" left.
bool WholeWith(const std::string& dat, const std::string& reference, int nodes) {
  const std::string line = "\r\n" + Handle(1) + "\r\n";
  const std::size_t at = Upper(reference).find(Upper(line));
  if (at == std::string::npos) return false;
  for (int k = 1; k <= nodes; ++k) {
    for (const std::string& handle : {Handle(k), Upper(Handle(k))}) {
      std::string expected = reference;
      expected.replace(at + 2, Handle(1).size(), handle);
      if (dat == expected) return true;
    }
  }
  return false;
}

// What every run of a batch must have shown: its listing, to the last line.
bool Listed(const std::string& screen) {
  return screen.find("Invested Gems:") != std::string::npos;
}

// N runs released at once; `traced` runs each under strace -c.
Batch RunBatch(const Contender& c, int nodes, bool traced, const fs::path& scratch,
               const std::string& reference) {
  Batch batch;
  int gate[2];
  int ready[2];
  if (::pipe2(gate, O_CLOEXEC) != 0) return batch;
  if (::pipe2(ready, O_CLOEXEC) != 0) return batch;
  std::vector<pid_t> pids;
  for (int k = 1; k <= nodes; ++k) {
    std::vector<std::string> argv = c.argv;
    if (traced) {
      const std::vector<std::string> strace = {
          "strace", "-c", "-qq", "-o", (scratch / ("calls." + std::to_string(k))).string(), "--"};
      argv.insert(argv.begin(), strace.begin(), strace.end());
    }
    const pid_t pid = StartRun(argv, c.dir, Handle(k) + "\n\n",
                               scratch / ("screen." + std::to_string(k)), gate[0], gate[1],
                               ready[1]);
    if (pid > 0) pids.push_back(pid);
  }
  ::close(ready[1]);
  for (std::size_t seen = 0; seen < pids.size();) {
    char r = 0;
    const ssize_t n = ::read(ready[0], &r, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    ++seen;
  }
  ::close(ready[0]);
  const double released = bench::Now();
  ::close(gate[1]);
  ::close(gate[0]);
  batch.ok = static_cast<int>(pids.size()) == nodes;
  for (const pid_t pid : pids) {
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    batch.cpu += bench::Seconds(usage.ru_utime) + bench::Seconds(usage.ru_stime);
    batch.sleeps += usage.ru_nvcsw;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) batch.ok = false;
  }
  batch.wall = bench::Now() - released;
  for (int k = 1; k <= nodes; ++k) {
    if (!Listed(Contents(scratch / ("screen." + std::to_string(k))))) batch.ok = false;
    if (traced) batch.calls += TracedCalls(scratch / ("calls." + std::to_string(k)));
  }
  const std::string dat = Contents(c.dir / "KORVELLA.DAT");
  if (!reference.empty() && !WholeWith(dat, reference, nodes)) batch.ok = false;
  if (!batch.ok) {
    std::fprintf(stderr, "contention: a batch of %d runs of %s did not end whole\n", nodes,
                 c.argv.front().c_str());
  }
  return batch;
}

struct Series {
  std::vector<double> cpu;
  std::vector<double> wall;
  std::vector<double> sleeps;
};

using Table = std::array<std::array<Series, kNodes.size()>, kWhoCount>;

double Quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const double at = q * static_cast<double>(values.size() - 1);
  const auto low = static_cast<std::size_t>(at);
  const std::size_t high = std::min(low + 1, values.size() - 1);
  return values[low] + (values[high] - values[low]) * (at - static_cast<double>(low));
}

std::string Spread(const std::vector<double>& values) {
  char text[128];
  std::snprintf(text, sizeof text, "%.2f (quartiles %.2f-%.2f, range %.2f-%.2f)",
                bench::Median(values), Quantile(values, 0.25), Quantile(values, 0.75),
                Quantile(values, 0), Quantile(values, 1));
  return text;
}

std::vector<double> Ratios(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (b[i] > 0) ratios.push_back(a[i] / b[i]);
  }
  return ratios;
}

// The file a lone run with "node1" leaves, to hold every batch's against.
std::string ReferenceOf(const Contender& c, const fs::path& scratch) {
  if (!RunBatch(c, 1, false, scratch, {}).ok) return {};
  return Contents(c.dir / "KORVELLA.DAT");
}

// Sleeps beyond N lone runs', per hand-off; the lone runs' median is the
// N = 1 series.
double SleepsPerHandoff(double batchSleeps, double loneSleeps, int nodes) {
  return (batchSleeps - nodes * loneSleeps) / (2.0 * (nodes - 1));
}

void Print(const Table& t, const std::array<std::array<double, kNodes.size()>, kWhoCount>& calls) {
  for (std::size_t n = 0; n < kNodes.size(); ++n) {
    const int nodes = kNodes[n];
    const Series& korv = t[kKorvconv][n];
    const Series& floor = t[kFloor][n];
    const std::vector<double> ratios = Ratios(korv.cpu, floor.cpu);
    std::printf("  N=%-3d CPU: korvconv %.1f ms, the floor %.1f ms; korvconv / the floor %s\n",
                nodes, bench::Median(korv.cpu) * 1e3, bench::Median(floor.cpu) * 1e3,
                Spread(ratios).c_str());
    std::printf("        wall: korvconv %.0f ms, the floor %.0f ms; system calls per run:"
                " korvconv %.0f, the floor %.0f\n",
                bench::Median(korv.wall) * 1e3, bench::Median(floor.wall) * 1e3,
                calls[kKorvconv][n], calls[kFloor][n]);
    if (nodes > 1) {
      std::printf("        sleeps per hand-off: korvconv %.1f, the floor %.1f\n",
                  SleepsPerHandoff(bench::Median(korv.sleeps),
                                   bench::Median(t[kKorvconv][0].sleeps), nodes),
                  SleepsPerHandoff(bench::Median(floor.sleeps),
                                   bench::Median(t[kFloor][0].sleeps), nodes));
    }
    if (nodes == kJudgedNodes) {
      bench::PrintFigure("contention: " + std::to_string(nodes) +
                             " runs at once, korvconv / the queued floor (CPU)",
                         bench::Median(ratios), "", bench::Bound::AtMost, kFloorRatioLimit);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: contention KORVCONV QUEUED_FLOOR SAMPLE_DIR [rounds]\n");
    return 2;
  }
  const int rounds = argc > 4 ? std::max(1, std::atoi(argv[4])) : 11;
  const fs::path root = bench::ScratchRoot("korv-contention");
  if (root.empty()) return 1;
  const fs::path scratch = root / "runs";
  fs::create_directory(scratch);
  const fs::path korvDir = bench::CopyOfSample(root, "korvconv", argv[3]);
  const std::array<Contender, kWhoCount> contenders = {
      Contender{{fs::absolute(argv[1]).string(), "-C", korvDir.string()}, korvDir},
      Contender{{fs::absolute(argv[2]).string()}, bench::CopyOfSample(root, "floor", argv[3])},
  };
  std::array<std::string, kWhoCount> reference;
  for (std::size_t w = 0; w < kWhoCount; ++w) reference[w] = ReferenceOf(contenders[w], scratch);
  bool ok = !reference[kKorvconv].empty() && !reference[kFloor].empty();

  const unsigned seed = std::random_device{}();
  std::mt19937 shuffle(seed);
  Table table;
  for (int round = 0; ok && round < kWarmUpRounds + rounds; ++round) {
    std::vector<std::pair<Who, std::size_t>> order;
    for (std::size_t w = 0; w < kWhoCount; ++w) {
      for (std::size_t n = 0; n < kNodes.size(); ++n) order.emplace_back(Who(w), n);
    }
    std::shuffle(order.begin(), order.end(), shuffle);
    for (const auto& [who, n] : order) {
      const Batch b = RunBatch(contenders[who], kNodes[n], false, scratch, reference[who]);
      ok = ok && b.ok;
      if (round < kWarmUpRounds) continue;
      table[who][n].cpu.push_back(b.cpu);
      table[who][n].wall.push_back(b.wall);
      table[who][n].sleeps.push_back(static_cast<double>(b.sleeps));
    }
  }
  std::array<std::array<double, kNodes.size()>, kWhoCount> calls{};
  for (std::size_t w = 0; ok && w < kWhoCount; ++w) {
    for (std::size_t n = 0; ok && n < kNodes.size(); ++n) {
      const Batch b = RunBatch(contenders[w], kNodes[n], true, scratch, reference[w]);
      ok = b.ok && b.calls > 0;
      calls[w][n] = static_cast<double>(b.calls) / kNodes[n];
    }
  }
  fs::remove_all(root);
  if (!ok) return 1;
  std::printf("%d rounds, each of N = 1, 8, 32, 128 runs at once of korvconv and of the queued"
              " floor in a shuffled order (seed %u); medians\n",
              rounds, seed);
  Print(table, calls);
  return 0;
}
