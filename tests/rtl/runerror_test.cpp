#include "rtl/runerror.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "rtl/exitseq.h"

namespace {

std::string LineOf(int code, std::uint32_t place, std::string_view lineEnd) {
  auto line = rtl::FormatRunError(code, place, lineEnd);
  return std::string(line.text, static_cast<std::size_t>(line.length));
}

TEST(RunErrorLine, ThreeDigitsAndUpperCaseHexPlaceThenTheLineEnd) {
  EXPECT_EQ(LineOf(5, 0x00AB12CDu, "\r\n"), "Runtime error 005 at 00AB:12CD.\r\n");
  EXPECT_EQ(LineOf(106, 0xFFFFFFFFu, "\n"), "Runtime error 106 at FFFF:FFFF.\n");
  EXPECT_EQ(LineOf(2, 0, "\r\n"), "Runtime error 002 at 0000:0000.\r\n");
}

std::uint32_t PlaceHere(std::source_location where = std::source_location::current()) {
  return rtl::PlaceOf(where);
}

TEST(RunErrorPlace, SamePlaceSameCodeOtherPlaceOtherCode) {
  std::uint32_t first[2];
  for (int i = 0; i < 2; ++i) first[i] = PlaceHere();
  EXPECT_EQ(first[0], first[1]);
  const std::uint32_t here = PlaceHere();
  const std::uint32_t there = PlaceHere();
  EXPECT_NE(here, there);
}

TEST(IOCheck, RaisesThePendingErrorOnceAndFirstErrorWins) {
  rtl::InOutRes = 0;
  EXPECT_NO_THROW(rtl::IOCheck());
  rtl::SetInOutRes(rtl::dos::DosCode{5});
  // A later failure of the same statement is not reported.
  rtl::SetInOutRes(rtl::dos::DosCode{101});
  try {
    rtl::IOCheck();
    FAIL() << "no run-time error";
  } catch (const rtl::RunError& e) {
    EXPECT_EQ(e.code(), 5);
  }
  EXPECT_EQ(rtl::InOutRes, 0);
  rtl::SetInOutRes(rtl::dos::DosCode{2});
  EXPECT_EQ(rtl::IOResult(), 2);
  EXPECT_EQ(rtl::IOResult(), 0);
}

int cleanupRuns = 0;
void CountCleanup() { ++cleanupRuns; }

TEST(RunProgram, ExitCodesAndCleanupsOnEveryWayOut) {
  struct Case {
    void (*body)();
    int code;
  };
  const Case cases[] = {
      {[] {}, 0},
      {[] { rtl::Halt(1); }, 1},
      {[] { rtl::RaiseRunError(106); }, 106},
      {[] { throw 42; }, rtl::kUnexpectedFailureCode},
  };
  for (const Case& c : cases) {
    cleanupRuns = 0;
    rtl::AtExitSequence(CountCleanup);
    rtl::AtExitSequence(CountCleanup);  // registered once
    testing::internal::CaptureStdout();
    EXPECT_EQ(rtl::RunProgram(c.body), c.code);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(cleanupRuns, 1);
    const bool errorLine = c.code > 1;
    EXPECT_EQ(out.rfind("Runtime error ", 0) == 0, errorLine) << out;
  }
}

// Clean-ups that do nothing, each a function of its own.
template <int N>
void NoCleanup() {}

template <int... N>
std::vector<rtl::CleanupFn> DistinctCleanups(std::integer_sequence<int, N...>) {
  return {NoCleanup<N>...};
}

// The table of clean-ups is small; one that finds no room ends the run
// loudly instead of being dropped without a word.
TEST(AtExitSequence, ACleanupWithoutRoomEndsTheRun) {
  const std::vector<rtl::CleanupFn> fns = DistinctCleanups(std::make_integer_sequence<int, 64>());
  std::size_t registered = 0;
  int code = 0;
  try {
    for (; registered < fns.size(); ++registered) rtl::AtExitSequence(fns[registered]);
  } catch (const rtl::RunError& error) {
    code = error.code();
  }
  for (const rtl::CleanupFn fn : fns) rtl::RemoveExitCleanup(fn);
  EXPECT_EQ(code, rtl::kUnexpectedFailureCode);
  EXPECT_GT(registered, 1u);
  EXPECT_LT(registered, fns.size());
}

// A run of the exit sequence in a child process whose standard output is a
// pipe: what the child wrote and how it ended. The parent starts reading
// only after readAfterMs.
struct ChildOutcome {
  std::string out;
  int status = 0;
};
ChildOutcome RunInChild(void (*child)(), int readAfterMs) {
  ChildOutcome outcome;
  int fds[2];
  if (pipe(fds) != 0) {
    ADD_FAILURE() << "no pipe";
    return outcome;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    dup2(fds[1], STDOUT_FILENO);
    close(fds[1]);
    child();
    _exit(100);
  }
  close(fds[1]);
  std::this_thread::sleep_for(std::chrono::milliseconds(readAfterMs));
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) {
    outcome.out.append(buf, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  EXPECT_EQ(waitpid(pid, &outcome.status, 0), pid);
  return outcome;
}

// The clean-ups of the child below write to standard output, newest first.
void OlderCleanup() { (void)!write(STDOUT_FILENO, "a", 1); }
int terminationInCleanup = SIGTERM;
void CleanupHitByATermination() {
  std::raise(terminationInCleanup);  // the sysop's kill arrives while the run ends anyway
  (void)!write(STDOUT_FILENO, "b", 1);
}

// A SIGTERM that arrives while the exit sequence runs must not cut a clean-up
// short (a temporary file would stay behind): every clean-up still runs whole,
// and only then does the run die of the signal.
TEST(RunProgram, ATerminationDuringTheExitSequenceWaitsForItsCleanups) {
  // Every signal that takes the termination path is held alike.
  for (const int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGXCPU, SIGRTMIN}) {
    SCOPED_TRACE(sigabbrev_np(sig) != nullptr ? sigabbrev_np(sig) : "real-time");
    terminationInCleanup = sig;
    const ChildOutcome run = RunInChild(
        [] {
          const rlimit noCore{0, 0};
          setrlimit(RLIMIT_CORE, &noCore);
          rtl::InstallSignalHandlers();
          rtl::AtExitSequence(OlderCleanup);
          rtl::AtExitSequence(CleanupHitByATermination);
          _exit(rtl::RunProgram([] { rtl::Halt(3); }));
        },
        0);
    EXPECT_EQ(run.out, "ba");
    EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == sig) << run.status;
  }
}

// A hold inside another (a step of a replacement inside the exit sequence)
// keeps the terminations waiting until the outer hold ends.
TEST(TerminationHeld, AHoldInsideAnotherKeepsThemWaitingUntilTheOuterOneEnds) {
  const auto held = [] {
    sigset_t now;
    pthread_sigmask(SIG_SETMASK, nullptr, &now);
    return sigismember(&now, SIGTERM) == 1 && sigismember(&now, SIGHUP) == 1;
  };
  ASSERT_FALSE(held());
  {
    const rtl::TerminationHeld outer;
    {
      const rtl::TerminationHeld inner;
      EXPECT_TRUE(held());
    }
    EXPECT_TRUE(held()) << "the inner hold's end let the terminations through";
  }
  EXPECT_FALSE(held());
}

// Fills standard output (a pipe nobody reads yet) and has Ctrl-C pressed
// while the error line waits for room in it.
void FillStdoutThenPressCtrlC() {
  const int flags = fcntl(STDOUT_FILENO, F_GETFL);
  fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK);
  const std::string block(4096, '.');
  while (write(STDOUT_FILENO, block.data(), block.size()) > 0) {
  }
  fcntl(STDOUT_FILENO, F_SETFL, flags);
  itimerval press{};
  press.it_value.tv_usec = 50000;
  setitimer(ITIMER_REAL, &press, nullptr);
}

TEST(RunProgram, TheErrorLineOutlastsACtrlCWhileStandardOutputIsFull) {
  const ChildOutcome run = RunInChild(
      [] {
        rtl::InstallSignalHandlers();
        struct sigaction asBreak {};
        sigaction(SIGINT, nullptr, &asBreak);
        sigaction(SIGALRM, &asBreak, nullptr);  // the timer presses Ctrl-C
        rtl::AtExitSequence(FillStdoutThenPressCtrlC);
        _exit(rtl::RunProgram([] { rtl::RaiseRunError(101); }));
      },
      300);
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 101) << run.status;
  const std::size_t at = run.out.find("Runtime error 101 at ");
  ASSERT_NE(at, std::string::npos) << "the line is lost";
  EXPECT_EQ(run.out.size() - at, std::string("Runtime error 101 at SSSS:OOOO.\n").size());
}

}  // namespace
