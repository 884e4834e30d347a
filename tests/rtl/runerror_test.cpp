#include "rtl/runerror.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "rtl/exitseq.h"

namespace {

std::string LineOf(int code, std::uint32_t place) {
  auto line = rtl::FormatRunError(code, place);
  return std::string(line.text, static_cast<std::size_t>(line.length));
}

TEST(RunErrorLine, ThreeDigitsAndUpperCaseHexPlace) {
  EXPECT_EQ(LineOf(5, 0x00AB12CDu), "Runtime error 005 at 00AB:12CD.\r\n");
  EXPECT_EQ(LineOf(106, 0xFFFFFFFFu), "Runtime error 106 at FFFF:FFFF.\r\n");
  EXPECT_EQ(LineOf(2, 0), "Runtime error 002 at 0000:0000.\r\n");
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
  rtl::SetInOutRes(5);
  rtl::SetInOutRes(101);  // a later failure of the same statement is not reported
  try {
    rtl::IOCheck();
    FAIL() << "no run-time error";
  } catch (const rtl::RunError& e) {
    EXPECT_EQ(e.code(), 5);
  }
  EXPECT_EQ(rtl::InOutRes, 0);
  rtl::SetInOutRes(2);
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

// What the clean-ups of the child below write, newest first.
int cleanupPipe = -1;
void OlderCleanup() { (void)!write(cleanupPipe, "a", 1); }
void CleanupHitByATermination() {
  std::raise(SIGTERM);  // the sysop's kill arrives while the run ends anyway
  (void)!write(cleanupPipe, "b", 1);
}

// A SIGTERM that arrives while the exit sequence runs must not cut a clean-up
// short (a temporary file would stay behind): every clean-up still runs whole,
// and only then does the run die of the signal.
TEST(RunProgram, ATerminationDuringTheExitSequenceWaitsForItsCleanups) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    cleanupPipe = fds[1];
    rtl::InstallSignalHandlers();
    rtl::AtExitSequence(OlderCleanup);
    rtl::AtExitSequence(CleanupHitByATermination);
    _exit(rtl::RunProgram([] { rtl::Halt(3); }));
  }
  close(fds[1]);
  std::string written;
  char c = 0;
  while (read(fds[0], &c, 1) == 1) written += c;
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(written, "ba");
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
}

}  // namespace
