// Measures what the lock wait costs and how closely it follows the holder:
//   stale   CPU time and wall time of a LockFile that waits out a stale lock
//           (the takeover comes after 55 ticks, 3.021 s);
//   handoff the time from the holder's UnLockFile to the waiter's return from
//           LockFile, over a run of hand-offs between two processes.
// Both run twice: with the directory watch, and with plain sleeps between
// looks as where the system offers no watch.
// Usage: lock_bench [hand-offs]   (default 200)
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lock/lordlock.h"
#include "rtl/dirwatch.h"

namespace {

std::int64_t NowNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void Stale(const std::string& dir) {
  const std::string data = dir + "/STALE.DAT";
  std::ofstream(dir + "/STALE.DAX");
  const double cpuBefore = CpuSeconds();
  const std::int64_t start = NowNs();
  lordlock::LockFile(rtl::String(data));
  const double wall = static_cast<double>(NowNs() - start) / 1e9;
  const double cpu = CpuSeconds() - cpuBefore;
  lordlock::UnLockFile(rtl::String(data));
  std::printf("stale   takeover after %.3f s wall, %.1f ms CPU (%.2f%% of one core)\n", wall,
              cpu * 1e3, 100.0 * cpu / wall);
}

// The two processes take turns through these flags; the holder notes the
// moment it released the lock.
struct Baton {
  std::atomic<int> round;       // the round the holder has the lock for
  std::atomic<int> waiterDone;  // the last round the waiter finished
  std::atomic<std::int64_t> releasedNs;
};

void Pause(int us) { usleep(static_cast<useconds_t>(us)); }

void Holder(Baton* baton, const rtl::String& data, int rounds) {
  for (int r = 1; r <= rounds; ++r) {
    while (baton->waiterDone.load() != r - 1) Pause(100);
    lordlock::LockFile(data);
    baton->round.store(r);
    Pause(2000 + (r * 37) % 3000);  // the waiter is well into its wait
    baton->releasedNs.store(NowNs());
    lordlock::UnLockFile(data);
  }
}

struct WaiterFigures {
  std::vector<double> latenciesMs;
  double waitSeconds = 0;  // wall time spent inside LockFile
  double cpuSeconds = 0;   // CPU time spent inside LockFile
};

WaiterFigures Waiter(Baton* baton, const rtl::String& data, int rounds) {
  WaiterFigures figures;
  for (int r = 1; r <= rounds; ++r) {
    while (baton->round.load() != r) Pause(100);
    const double cpuBefore = CpuSeconds();
    const std::int64_t start = NowNs();
    lordlock::LockFile(data);
    const std::int64_t acquired = NowNs();
    figures.cpuSeconds += CpuSeconds() - cpuBefore;
    figures.waitSeconds += static_cast<double>(acquired - start) / 1e9;
    figures.latenciesMs.push_back(static_cast<double>(acquired - baton->releasedNs.load()) / 1e6);
    lordlock::UnLockFile(data);
    baton->waiterDone.store(r);
  }
  return figures;
}

double Percentile(std::vector<double> sorted, double p) {
  std::sort(sorted.begin(), sorted.end());
  const auto at = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
  return sorted[at];
}

void Handoff(const std::string& dir, int rounds) {
  void* shared = mmap(nullptr, sizeof(Baton), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS,
                      -1, 0);
  if (shared == MAP_FAILED) return;
  auto* baton = new (shared) Baton{};
  const rtl::String data(dir + "/HANDOFF.DAT");
  const pid_t holder = fork();
  if (holder == 0) {
    Holder(baton, data, rounds);
    _exit(0);
  }
  const WaiterFigures figures = Waiter(baton, data, rounds);
  waitpid(holder, nullptr, 0);
  const std::vector<double>& latencies = figures.latenciesMs;
  std::printf("handoff %d hand-offs: median %.3f ms, p99 %.3f ms, max %.3f ms;"
              " CPU in LockFile %.1f ms over %.2f s of waiting (%.2f%%)\n",
              rounds, Percentile(latencies, 0.5), Percentile(latencies, 0.99),
              *std::max_element(latencies.begin(), latencies.end()), figures.cpuSeconds * 1e3,
              figures.waitSeconds, 100.0 * figures.cpuSeconds / figures.waitSeconds);
  munmap(shared, sizeof(Baton));
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  char pattern[] = "/tmp/lock-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const std::string dir = pattern;
  try {
    for (const bool watch : {true, false}) {
      std::printf("-- %s\n", watch ? "directory watch" : "plain sleeps");
      rtl::SetDirWatchForTest(watch);
      Stale(dir);
      Handoff(dir, rounds);
    }
  } catch (...) {
    std::fprintf(stderr, "lock_bench: the lock failed\n");
    std::filesystem::remove_all(dir);
    return 1;
  }
  std::filesystem::remove_all(dir);
  return 0;
}
