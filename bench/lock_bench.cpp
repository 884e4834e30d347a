// Measures what the lock wait costs and how closely it follows the holder:
//   stale   CPU time and wall time of a LockFile that waits out a stale lock
//           (the takeover comes after 55 ticks, 3.021 s);
//   busy    the same wait while another process creates and deletes files
//           beside the lock as fast as it can;
//   handoff the time from the holder's UnLockFile to the waiter's return from
//           LockFile, over a run of hand-offs between two processes;
//   peers   how often LockFile wins the lock when its holder lets go, against
//           two other nodes that take it in turns (each holds it 200 ms, then
//           works 50 ms) and look for it by polling.
// They run with the directory watch, and again with plain sleeps between
// looks as where the system offers no watch; the figures of the watch, which
// korvconv uses, are judged against their targets. A LockFile that gives up
// on the peers (its bound of about 30 seconds) ends that comparison, and the
// peers are stopped whatever way the measurement ends.
// Usage: lock_bench [hand-offs]   (default 200)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/figures.h"
#include "lock/lordlock.h"
#include "rtl/dirwatch.h"
#include "rtl/runerror.h"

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

struct WaitFigures {
  double wall = 0;
  double cpu = 0;
};

// A LockFile that waits out the stale lock file of `data` (name ending T).
WaitFigures StaleWait(const std::string& data) {
  std::ofstream(data.substr(0, data.size() - 1) + "X");
  WaitFigures figures;
  const double cpuBefore = CpuSeconds();
  const std::int64_t start = NowNs();
  lordlock::LockFile(rtl::String(data));
  figures.wall = static_cast<double>(NowNs() - start) / 1e9;
  figures.cpu = CpuSeconds() - cpuBefore;
  lordlock::UnLockFile(rtl::String(data));
  return figures;
}

constexpr double kStaleCpuLimitMs = 30;
constexpr double kTakeoverSeconds = 3.021;  // 55 ticks
constexpr double kTakeoverSlackSeconds = 0.0549;  // within one tick
constexpr double kHandoffMedianLimitMs = 2;
constexpr double kHandoffP99LimitMs = 10;

void Stale(const std::string& dir, bool judged) {
  const WaitFigures f = StaleWait(dir + "/STALE.DAT");
  std::printf("stale   takeover after %.3f s wall, %.1f ms CPU (%.2f%% of one core)\n", f.wall,
              f.cpu * 1e3, 100.0 * f.cpu / f.wall);
  if (!judged) return;
  bench::PrintFigure("lock: CPU of a stale-lock wait", f.cpu * 1e3, "ms", bench::Bound::AtMost,
                     kStaleCpuLimitMs, 1);
  bench::PrintFigure("lock: takeover time off 3.021 s", std::fabs(f.wall - kTakeoverSeconds), "s",
                     bench::Bound::AtMost, kTakeoverSlackSeconds, 3);
}

// Another program churning files in the add-on directory.
pid_t StartNeighbour(const std::string& dir) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  for (long i = 0;; ++i) {
    const std::string name = dir + "/NEIGHBOUR." + std::to_string(i % 16);
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) close(fd);
    unlink(name.c_str());
  }
}

void Busy(const std::string& dir) {
  const pid_t neighbour = StartNeighbour(dir);
  usleep(100000);  // the neighbour is at full speed
  const WaitFigures f = StaleWait(dir + "/BUSY.DAT");
  kill(neighbour, SIGKILL);
  waitpid(neighbour, nullptr, 0);
  std::printf("busy    takeover after %.3f s wall beside a churning neighbour, %.3f s CPU\n",
              f.wall, f.cpu);
}

// What the peers and the measuring process share.
struct PeerBoard {
  std::atomic<int> stop;
  std::atomic<long> releases;  // every UnLockFile of a peer
};

// A node of the game: takes the lock by polling for its absence (creating it
// exclusively), holds it 200 ms, works 50 ms, and again.
void PollingPeer(PeerBoard* board, const std::string& lock, int pollUs) {
  while (board->stop.load() == 0) {
    const int fd = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) {
      if (pollUs > 0) usleep(static_cast<useconds_t>(pollUs));
      continue;
    }
    close(fd);
    usleep(200000);
    unlink(lock.c_str());
    board->releases.fetch_add(1);
    usleep(50000);
  }
}

// The two polling peers, stopped and reaped however the comparison ends;
// each also dies with this process, should it end without unwinding.
class PeerGroup {
 public:
  PeerGroup(PeerBoard* board, const std::string& lock, int pollUs) : board_(board), lock_(lock) {
    for (pid_t& peer : peers_) {
      peer = fork();
      if (peer == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        PollingPeer(board, lock, pollUs);
        _exit(0);
      }
    }
  }
  ~PeerGroup() {
    board_->stop.store(1);
    for (const pid_t peer : peers_) {
      if (peer > 0) waitpid(peer, nullptr, 0);
    }
    unlink(lock_.c_str());
  }
  PeerGroup(const PeerGroup&) = delete;
  PeerGroup& operator=(const PeerGroup&) = delete;

 private:
  PeerBoard* board_;
  std::string lock_;
  pid_t peers_[2] = {-1, -1};
};

void Peers(const std::string& dir, int pollUs, int rounds) {
  void* shared = mmap(nullptr, sizeof(PeerBoard), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) return;
  auto* board = new (shared) PeerBoard{};
  const std::string data = dir + "/PEERS.DAT";
  long chances = 0;
  double waited = 0;
  int won = 0;
  {
    const PeerGroup peers(board, dir + "/PEERS.DAX", pollUs);
    for (; won < rounds; ++won) {
      usleep(static_cast<useconds_t>(30000 + (won * 7919) % 150000));  // arrive at any moment
      const long before = board->releases.load();
      const std::int64_t start = NowNs();
      try {
        lordlock::LockFile(rtl::String(data));
      } catch (const rtl::RunError& e) {
        std::printf("peers   polling every %d us: LockFile gave up after %.1f s (run-time error"
                    " %d) in hand-off %d; %d won before\n",
                    pollUs, static_cast<double>(NowNs() - start) / 1e9, e.code(), won + 1, won);
        break;
      }
      waited += static_cast<double>(NowNs() - start) / 1e9;
      // Every release of a peer during the wait was a chance; the last one won.
      chances += std::max(1L, board->releases.load() - before);
      usleep(10000);
      lordlock::UnLockFile(rtl::String(data));
    }
  }
  if (won == rounds) {
    std::printf("peers   polling every %d us: %d of %ld hand-offs won (%.0f%%), %.2f s waited on"
                " average\n",
                pollUs, rounds, chances, 100.0 * rounds / static_cast<double>(chances),
                waited / rounds);
  }
  munmap(shared, sizeof(PeerBoard));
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

void Handoff(const std::string& dir, int rounds, bool judged) {
  void* shared = mmap(nullptr, sizeof(Baton), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS,
                      -1, 0);
  if (shared == MAP_FAILED) return;
  auto* baton = new (shared) Baton{};
  const rtl::String data(dir + "/HANDOFF.DAT");
  const pid_t holder = fork();
  if (holder == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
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
  if (!judged) return;
  bench::PrintFigure("lock: hand-off latency, median", Percentile(latencies, 0.5), "ms",
                     bench::Bound::AtMost, kHandoffMedianLimitMs, 3);
  bench::PrintFigure("lock: hand-off latency, 99th percentile", Percentile(latencies, 0.99), "ms",
                     bench::Bound::AtMost, kHandoffP99LimitMs, 3);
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
      Stale(dir, watch);
      if (watch) Busy(dir);
      Handoff(dir, rounds, watch);
      for (const int pollUs : {1000, 100}) Peers(dir, pollUs, 40);
    }
  } catch (...) {
    std::fprintf(stderr, "lock_bench: the lock failed\n");
    std::filesystem::remove_all(dir);
    return 1;
  }
  std::filesystem::remove_all(dir);
  return 0;
}
