#include "rtl/stdout_text.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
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

// The descriptors of this process that stand for the same pipe as fd.
int DescriptorsOfThePipe(int fd) {
  struct stat pipe {};
  fstat(fd, &pipe);
  int count = 0;
  for (int other = 0; other < 1024; ++other) {
    struct stat st {};
    if (fstat(other, &st) == 0 && st.st_ino == pipe.st_ino && st.st_dev == pipe.st_dev) ++count;
  }
  return count;
}

// A kept route opens its descriptor of its own once, writes every later
// time through it (the bytes arrive in order, the shared description stays
// blocking) and lets it go when another route is kept.
TEST(KeepOutputRoute, OpensItsOwnDescriptorOnceAndWritesThroughIt) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_EQ(DescriptorsOfThePipe(fds[1]), 2);
  rtl::KeepOutputRoute(fds[1]);
  EXPECT_EQ(DescriptorsOfThePipe(fds[1]), 3);
  for (const char* text : {"one ", "two ", "three"}) {
    EXPECT_EQ(rtl::WriteOutput(fds[1], text, std::strlen(text)), rtl::dos::kOk);
    EXPECT_EQ(DescriptorsOfThePipe(fds[1]), 3) << "a descriptor opened or closed per write";
  }
  EXPECT_EQ(fcntl(fds[1], F_GETFL) & O_NONBLOCK, 0) << "the shared description was changed";
  rtl::KeepOutputRoute(-1);
  EXPECT_EQ(DescriptorsOfThePipe(fds[1]), 2);
  close(fds[1]);
  char buf[64];
  std::string received;
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) {
    received.append(buf, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  EXPECT_EQ(received, "one two three");
}

}  // namespace
