// LordLock between real processes, on the real clock.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>

#include "lock_fixture.h"
#include "lock/lordlock.h"
#include "rtl/dirwatch.h"
#include "rtl/exitseq.h"
#include "rtl/runerror.h"
#include "rtl/ticks.h"
#include "tests/support/child_state.h"
#include "tests/support/event_guard.h"

namespace {

using lordlock_test::Present;
using lordlock_test::S;

class LockProcessTest : public lordlock_test::LockTest {
 protected:
  void SetUp() override {
    LockTest::SetUp();
    rtl::SetClockForTest(nullptr, nullptr);
    rtl::SetDirWatchForTest(true);
  }

  // Runs child in a new process; its exit code is child's result, the code of
  // a run-time error that ended it, or 99 for anything else thrown.
  template <typename Child>
  static pid_t Spawn(Child child) {
    const pid_t pid = fork();
    if (pid == 0) {
      int code = 0;
      try {
        code = child();
      } catch (const rtl::RunError& error) {
        code = error.code();
      } catch (...) {
        code = 99;
      }
      _exit(code);
    }
    return pid;
  }

  static int ExitCodeOf(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }
};

// What the contenders share: how many hold the lock right now, the most that
// ever held it at once, and how many turns were taken.
struct Tally {
  std::atomic<int> holding;
  std::atomic<int> mostAtOnce;
  std::atomic<int> turns;
};

TEST_F(LockProcessTest, ContendersNeverHoldTheLockTogether) {
  constexpr int kProcesses = 8;
  constexpr int kTurns = 100;
  void* shared = mmap(nullptr, sizeof(Tally), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS,
                      -1, 0);
  ASSERT_NE(shared, MAP_FAILED);
  auto* tally = new (shared) Tally{};
  // Half of them spell the data file in lower case: the lock names differ
  // only in case and still guard the same file.
  const std::string names[] = {dir.File("KORVELLA.CFG"), dir.File("korvella.cfg")};
  pid_t pids[kProcesses];
  for (int p = 0; p < kProcesses; ++p) {
    const rtl::String name = S(names[p % 2]);
    pids[p] = Spawn([&tally, name] {
      for (int turn = 0; turn < kTurns; ++turn) {
        lordlock::LockFile(name);
        const int now = tally->holding.fetch_add(1) + 1;
        int most = tally->mostAtOnce.load();
        while (now > most && !tally->mostAtOnce.compare_exchange_weak(most, now)) {
        }
        usleep(50);
        tally->holding.fetch_sub(1);
        tally->turns.fetch_add(1);
        lordlock::UnLockFile(name);
      }
      return 0;
    });
  }
  for (pid_t pid : pids) EXPECT_EQ(ExitCodeOf(pid), 0);
  EXPECT_EQ(tally->mostAtOnce.load(), 1);
  EXPECT_EQ(tally->turns.load(), kProcesses * kTurns);
  EXPECT_FALSE(Present(dir.File("KORVELLA.CFX")));
  EXPECT_FALSE(Present(dir.File("korvella.cfX")));
  munmap(shared, sizeof(Tally));
}

TEST_F(LockProcessTest, CtrlCWhileWaitingEndsWith255AndNoErrorLine) {
  dir.Write("KORVELLA.CFX", "held");
  int out[2];
  int ready[2];
  ASSERT_EQ(pipe(out), 0);
  ASSERT_EQ(pipe(ready), 0);
  static std::string dataName;
  dataName = data;
  const pid_t pid = Spawn([&out, &ready] {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    rtl::InstallSignalHandlers();
    const char handlersIn = 'r';
    if (write(ready[1], &handlersIn, 1) != 1) return 98;
    return rtl::RunProgram([] { lordlock::LockFile(S(dataName)); });
  });
  close(out[1]);
  close(ready[1]);
  char handlersIn = 0;
  ASSERT_EQ(read(ready[0], &handlersIn, 1), 1);
  close(ready[0]);
  // Ctrl-C once the child waits for the lock (it watches the lock file),
  // well inside the timeout.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(testsupport::kGuardMs);
  while (!testsupport::WatchingALock(pid) && std::chrono::steady_clock::now() < giveUp) usleep(1000);
  EXPECT_TRUE(testsupport::WatchingALock(pid)) << "the child never waited for the lock";
  kill(pid, SIGINT);
  EXPECT_EQ(ExitCodeOf(pid), 255);
  char buffer[64];
  EXPECT_EQ(read(out[0], buffer, sizeof buffer), 0) << "nothing written to standard output";
  close(out[0]);
  EXPECT_TRUE(Present(lock)) << "the holder's lock file stays";
}

// With every descriptor in use the open of the existence test tells
// nothing: the lock file must not be taken for absent, or UnLockFile would
// leave it behind after a run that ends well.
TEST_F(LockProcessTest, OutOfDescriptorsALockFileIsNeverTakenForAbsent) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' run-time needs a descriptor to check a thrown error";
#endif
  dir.Write("KORVELLA.CFX");
  dir.Write("other.dat");
  int results[2];
  ASSERT_EQ(pipe(results), 0);
  static std::string scratch;
  scratch = (dir.path() + "/");
  const pid_t pid = Spawn([&results] {
    close(results[0]);
    while (dup(0) >= 0) {
    }
    std::string report;
    const auto note = [&report](const char* what, const std::string& answer) {
      report += std::string(what) + "=" + answer + ";";
    };
    const auto existCode = [](const std::string& name) {
      try {
        return std::string(lordlock::Exist(S(scratch + name)) ? "present" : "absent");
      } catch (const rtl::RunError& error) {
        return "error " + std::to_string(error.code());
      }
    };
    note("lock", existCode("KORVELLA.CFX"));
    note("missing, no other case", existCode("1234.567"));
    // Only a search of the directory could tell these, and it needs a
    // descriptor too.
    note("missing", existCode("MISSING.DAT"));
    note("other case", existCode("OTHER.DAT"));
    lordlock::UnLockFile(S(scratch + "KORVELLA.CFG"));
    return write(results[1], report.data(), report.size()) == static_cast<ssize_t>(report.size())
               ? 0
               : 98;
  });
  close(results[1]);
  char buffer[256] = {};
  const ssize_t n = read(results[0], buffer, sizeof buffer - 1);
  close(results[0]);
  EXPECT_EQ(ExitCodeOf(pid), 0);
  EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0),
            "lock=present;missing, no other case=absent;missing=error 4;other case=error 4;");
  EXPECT_FALSE(Present(lock)) << "UnLockFile left the lock file";
}

}  // namespace
