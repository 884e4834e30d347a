// Many processes through one lock: each takes the lock of one data file with
// LockFile, reads a counter file, adds one and writes it back, and releases
// the lock with UnLockFile, so many times over. Were the lock ever held by
// two at once, increments would be lost and the count would come out short;
// a gauge in shared memory also records the most holders seen at once.
//
// Usage: lock_stress [processes] [turns] [directory]
//   defaults 50 200 and a fresh directory under $TMPDIR (removed after).
// Prints the figures and a last line the tests read:
//   result turns=N count=N lost=N most_at_once=N failed=N longest_wait_ms=X
// Exit code 0 when nothing was lost and no two held the lock at once.
#include <fcntl.h>
#include <sched.h>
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
#include <string>
#include <vector>

#include "lock/lordlock.h"
#include "rtl/runerror.h"

namespace {

std::int64_t NowNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// What the processes share: the gauge, and every wait (one slot per turn).
struct Shared {
  std::atomic<int> holding;
  std::atomic<int> mostAtOnce;
  std::int64_t* waitNs;
};

void* SharedMemory(std::size_t bytes) {
  void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) std::exit(2);
  return memory;
}

long ReadCounter(int fd) {
  char text[32] = {};
  const ssize_t n = pread(fd, text, sizeof text - 1, 0);
  return n > 0 ? std::strtol(text, nullptr, 10) : 0;
}

void WriteCounter(int fd, long value) {
  char text[32];
  const int n = std::snprintf(text, sizeof text, "%ld\n", value);
  if (pwrite(fd, text, static_cast<std::size_t>(n), 0) != n || ftruncate(fd, n) != 0) _exit(3);
}

void NoteHolder(Shared* shared) {
  const int now = shared->holding.fetch_add(1) + 1;
  int most = shared->mostAtOnce.load();
  while (now > most && !shared->mostAtOnce.compare_exchange_weak(most, now)) {
  }
}

// One process's turns; its exit code is that of a run-time error, if any.
int Contender(Shared* shared, int index, int turns, const std::string& data,
              const std::string& counter) {
  const rtl::String name(data);
  const int fd = open(counter.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return 2;
  try {
    for (int turn = 0; turn < turns; ++turn) {
      const std::int64_t start = NowNs();
      lordlock::LockFile(name);
      shared->waitNs[index * turns + turn] = NowNs() - start;
      NoteHolder(shared);
      const long value = ReadCounter(fd);
      sched_yield();  // the moment a second holder would step in
      WriteCounter(fd, value + 1);
      shared->holding.fetch_sub(1);
      lordlock::UnLockFile(name);
    }
  } catch (const rtl::RunError& error) {
    return error.code();
  }
  close(fd);
  return 0;
}

double Ms(std::int64_t ns) { return static_cast<double>(ns) / 1e6; }

}  // namespace

int main(int argc, char** argv) {
  const int processes = argc > 1 ? std::atoi(argv[1]) : 50;
  const int turns = argc > 2 ? std::atoi(argv[2]) : 200;
  if (processes < 1 || turns < 1) {
    std::fprintf(stderr, "usage: lock_stress [processes] [turns] [directory]\n");
    return 2;
  }
  std::string dir;
  const bool ownDir = argc <= 3;
  if (ownDir) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                          "/lock-stress.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return 2;
    dir = pattern;
  } else {
    dir = argv[3];
  }
  const std::string data = dir + "/COUNTER.DAT";
  const std::string counter = dir + "/counter";
  const int created = open(counter.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (created < 0) return 2;
  close(created);

  const std::size_t total = static_cast<std::size_t>(processes) * static_cast<std::size_t>(turns);
  const std::size_t waitBytes = total * sizeof(std::int64_t);
  auto* shared = new (SharedMemory(sizeof(Shared))) Shared{};
  shared->waitNs = static_cast<std::int64_t*>(SharedMemory(waitBytes));

  const std::int64_t start = NowNs();
  std::vector<pid_t> pids;
  for (int p = 0; p < processes; ++p) {
    const pid_t pid = fork();
    if (pid == 0) _exit(Contender(shared, p, turns, data, counter));
    pids.push_back(pid);
  }
  int failed = 0;
  for (const pid_t pid : pids) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
  }
  const double wall = static_cast<double>(NowNs() - start) / 1e9;

  const int fd = open(counter.c_str(), O_RDONLY | O_CLOEXEC);
  const long count = fd >= 0 ? ReadCounter(fd) : -1;
  if (fd >= 0) close(fd);
  std::vector<std::int64_t> waits(shared->waitNs, shared->waitNs + total);
  std::sort(waits.begin(), waits.end());
  std::int64_t sum = 0;
  for (const std::int64_t w : waits) sum += w;
  const long lost = static_cast<long>(total) - count;
  const int most = shared->mostAtOnce.load();

  std::printf("lock stress: %d processes x %d turns = %zu turns in %.2f s (%.0f turns/s)\n",
              processes, turns, total, wall, static_cast<double>(total) / wall);
  std::printf("  counter %ld, lost %ld, most holders at once %d, processes failed %d\n", count,
              lost, most, failed);
  std::printf("  wait in LockFile: mean %.3f ms, median %.3f ms, 99th %.3f ms, longest %.3f ms\n",
              Ms(sum / static_cast<std::int64_t>(total)), Ms(waits[total / 2]),
              Ms(waits[total * 99 / 100]), Ms(waits.back()));
  std::printf("result turns=%zu count=%ld lost=%ld most_at_once=%d failed=%d longest_wait_ms=%.3f\n",
              total, count, lost, most, failed, Ms(waits.back()));
  munmap(shared->waitNs, waitBytes);
  munmap(shared, sizeof(Shared));
  if (ownDir) {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  return lost == 0 && most == 1 && failed == 0 ? 0 : 1;
}
