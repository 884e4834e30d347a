// Ctrl-C for the tests of the waits: SIGINT raises BreakPending as the
// program's handler does (without SA_RESTART), and a helper thread can press
// it, or change a file, while the test's own thread sleeps.
#pragma once

#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "rtl/ctrlbreak.h"

namespace rtltest {

// Runs body while another thread does press after delayMs; gives the seconds
// body took.
template <typename Body, typename Press>
double SecondsWhile(Body body, int delayMs, Press press) {
  std::thread presser([delayMs, press] {
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    press();
  });
  const auto start = std::chrono::steady_clock::now();
  body();
  const double taken =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  presser.join();
  return taken;
}

// Presses Ctrl-C for the given thread (the signal goes to it, not to the
// thread that presses).
inline auto CtrlCOn(pthread_t thread) {
  return [thread] { pthread_kill(thread, SIGINT); };
}

class BreakTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rtl::BreakPending = 0;
    struct sigaction action {};
    action.sa_handler = [](int) { rtl::BreakPending = 1; };
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &saved_);
  }
  void TearDown() override {
    sigaction(SIGINT, &saved_, nullptr);
    rtl::BreakPending = 0;
  }

  struct sigaction saved_ {};
};

}  // namespace rtltest
