// LordLock between real processes, on the real clock.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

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
  EXPECT_TRUE(testsupport::AwaitEvent([&] { return testsupport::WatchingALock(pid); }))
      << "the child never waited for the lock";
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

namespace {

// What a run is doing, as /proc shows it: its place in the queue of a
// directory (an flock of it in /proc/locks, held or waited for), watching a
// lock file (its inotify descriptor), stopped.
std::string ProcText(const std::string& name) { return lordlock_test::Contents("/proc/" + name); }

enum class Place { Turn, Waiting };

// /proc/locks has a line for each flock held and, marked "->", each one
// waited for: "1: [->] FLOCK ADVISORY WRITE PID MAJ:MIN:INODE 0 EOF".
bool InTheQueue(pid_t pid, const std::string& dir, Place place) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return false;
  std::istringstream locks(ProcText("locks"));
  for (std::string line; std::getline(locks, line);) {
    std::istringstream fields(line);
    std::string number, kind, mode, access, holder, file;
    fields >> number >> kind;
    const bool waiting = kind == "->";
    if (waiting) fields >> kind;
    fields >> mode >> access >> holder >> file;
    if (kind == "FLOCK" && waiting == (place == Place::Waiting) &&
        holder == std::to_string(pid) &&
        file.substr(file.rfind(':') + 1) == std::to_string(st.st_ino)) {
      return true;
    }
  }
  return false;
}

// What the children tell the test.
struct Board {
  std::atomic<int> headHolds;     // the run at the head has the lock
  std::atomic<int> letGo;         // the test lets the run at the head unlock
  std::atomic<int> waitedTicks;   // how long the waiter behind it waited
};

// Runs at the head of the queue: another program (the test) holds the lock
// file, one run of ours waits for it, watching it, with the turn in the
// queue; runs started after it queue behind it.
class LockQueueTest : public LockProcessTest {
 protected:
  void SetUp() override {
    LockProcessTest::SetUp();
    shared_ = mmap(nullptr, sizeof(Board), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS,
                   -1, 0);
    ASSERT_NE(shared_, MAP_FAILED);
    board_ = new (shared_) Board{};
    dir.Write("KORVELLA.CFX", "another program");
  }
  void TearDown() override {
    for (const pid_t pid : started_) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    munmap(shared_, sizeof(Board));
    LockProcessTest::TearDown();
  }

  // The run at the head: it takes the lock once the test's lock file goes,
  // says so and holds it until the test lets it go; its exit code is that
  // of its UnLockFile.
  pid_t StartHead() {
    Board* board = board_;
    const rtl::String name = S(data);
    const pid_t pid = Spawn([board, name] {
      lordlock::LockFile(name);
      board->headHolds.store(1);
      while (board->letGo.load() == 0) usleep(1000);
      lordlock::UnLockFile(name);
      return 0;
    });
    started_.push_back(pid);
    return pid;
  }

  // A run behind it: its exit code is 0 once it holds the lock, with the
  // ticks it waited on the board.
  pid_t StartWaiter() {
    Board* board = board_;
    const rtl::String name = S(data);
    const pid_t pid = Spawn([board, name] {
      const std::int32_t start = rtl::TicksSinceMidnight();
      lordlock::LockFile(name);
      board->waitedTicks.store(rtl::TicksSinceMidnight() - start);
      lordlock::UnLockFile(name);
      return 0;
    });
    started_.push_back(pid);
    return pid;
  }

  // Reaps a child this fixture started.
  int Finished(pid_t pid) {
    std::erase(started_, pid);
    return ExitCodeOf(pid);
  }

  bool HasTheTurn(pid_t pid) const { return InTheQueue(pid, dir.path(), Place::Turn); }
  bool WaitsInTheQueue(pid_t pid) const { return InTheQueue(pid, dir.path(), Place::Waiting); }

  void* shared_ = nullptr;
  Board* board_ = nullptr;
  std::vector<pid_t> started_;
};

TEST_F(LockQueueTest, ARunBehindAnotherSleepsInTheQueueAndTakesTheLockOnItsTurn) {
  const pid_t head = StartHead();
  ASSERT_TRUE(testsupport::AwaitEvent([&] { return testsupport::WatchingALock(head); }))
      << "the head never waited";
  std::remove(lock.c_str());
  ASSERT_TRUE(testsupport::AwaitEvent([&] { return board_->headHolds.load() == 1; }));
  EXPECT_TRUE(HasTheTurn(head)) << "a run that waited keeps the turn while it holds the lock";

  const pid_t waiter = StartWaiter();
  ASSERT_TRUE(testsupport::AwaitEvent([&] { return WaitsInTheQueue(waiter); }))
      << "the waiter never queued";
  EXPECT_FALSE(testsupport::WatchingALock(waiter)) << "a run in the queue watches no lock file";
  EXPECT_TRUE(Present(lock)) << "the head holds its lock file meanwhile";
  board_->letGo.store(1);
  EXPECT_EQ(Finished(head), 0);
  EXPECT_EQ(Finished(waiter), 0);
  EXPECT_LT(board_->waitedTicks.load(), lordlock::kStaleTicks) << "handed over, not taken over";
  EXPECT_FALSE(Present(lock));
}

// A run held up with the turn (stopped, or hung on a share) keeps the runs
// behind it in the queue no longer than a lock file would keep them: when
// the same lock file stands for the whole timeout they leave the queue and
// take it over, as they would without one.
TEST_F(LockQueueTest, ARunHeldUpWithTheTurnIsPassedByAfterTheTimeout) {
  const struct {
    const char* what;
    bool holding;  // stopped with the lock, or still waiting for the test's lock file
  } cases[] = {{"stopped_holding_the_lock", true}, {"stopped_waiting_at_the_head", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.Write("KORVELLA.CFX", "another program");
    board_->headHolds.store(0);
    const pid_t head = StartHead();
    ASSERT_TRUE(testsupport::AwaitEvent([&] { return testsupport::WatchingALock(head); }))
        << "the head never waited";
    if (c.holding) {
      std::remove(lock.c_str());
      ASSERT_TRUE(testsupport::AwaitEvent([&] { return board_->headHolds.load() == 1; }));
    }
    kill(head, SIGSTOP);
    ASSERT_TRUE(testsupport::AwaitEvent([&] { return testsupport::Stopped(head); }));
    ASSERT_TRUE(HasTheTurn(head));
    ASSERT_TRUE(Present(lock)) << "a lock file stands in the waiter's way";

    const pid_t waiter = StartWaiter();
    EXPECT_EQ(Finished(waiter), 0);
    EXPECT_GE(board_->waitedTicks.load(), lordlock::kStaleTicks) << "taken over too soon";
    kill(head, SIGKILL);
    Finished(head);
    EXPECT_FALSE(Present(lock)) << "the waiter took the held-up lock over and unlocked";
  }
}

TEST_F(LockQueueTest, CtrlCInTheQueueEndsWith255) {
  const pid_t head = StartHead();
  ASSERT_TRUE(testsupport::AwaitEvent([&] { return testsupport::WatchingALock(head); }))
      << "the head never waited";
  static std::string dataName;
  dataName = data;
  const pid_t waiter = Spawn([] {
    rtl::InstallSignalHandlers();
    return rtl::RunProgram([] { lordlock::LockFile(S(dataName)); });
  });
  started_.push_back(waiter);
  ASSERT_TRUE(testsupport::AwaitEvent([&] { return WaitsInTheQueue(waiter); }))
      << "the waiter never queued";
  kill(waiter, SIGINT);
  EXPECT_EQ(Finished(waiter), 255);
  EXPECT_EQ(lordlock_test::Contents(lock), "another program") << "the lock file stays";
}

}  // namespace
