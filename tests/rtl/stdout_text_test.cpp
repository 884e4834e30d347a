#include "rtl/stdout_text.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

// The output goes through a non-blocking description of its own; the one
// the shell shares must stay as it was, and a reader that is only slow must
// still get every byte.
TEST(WriteOutput, ASlowReaderGetsEveryByteAndTheSharedPipeStaysBlocking) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string sent(300000, '\0');
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>('a' + i % 26);
  std::string received;
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the pipe fills first
    char buf[8192];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) {
      received.append(buf, static_cast<std::size_t>(n));
    }
  });
  EXPECT_EQ(rtl::WriteOutput(fds[1], sent.data(), sent.size()), rtl::dos::kOk);
  EXPECT_EQ(fcntl(fds[1], F_GETFL) & O_NONBLOCK, 0) << "the shared description was changed";
  close(fds[1]);
  reader.join();
  close(fds[0]);
  EXPECT_EQ(received.size(), sent.size());
  EXPECT_TRUE(received == sent);
}

TEST(WriteOutput, AClosedReaderIsAFailedWrite) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  // SIGPIPE as the program has it: ignored.
  struct sigaction ignore {};
  struct sigaction before {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &before);
  // EPIPE: the device write fault the console reports.
  EXPECT_EQ(rtl::WriteOutput(fds[1], "x", 1), rtl::dos::kDeviceWriteFault);
  sigaction(SIGPIPE, &before, nullptr);
  close(fds[1]);
}

}  // namespace
