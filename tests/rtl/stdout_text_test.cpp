#include "rtl/stdout_text.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "tests/support/event_guard.h"

namespace {

// Waits until the pipe of read end fd is full, so the writer has met a pipe
// with no room (or until the guard, when the writer wrote less than that).
void AwaitAFullPipe(int fd) {
  const int capacity = fcntl(fd, F_GETPIPE_SZ);
  testsupport::AwaitEvent([&] {
    int waiting = 0;
    return ioctl(fd, FIONREAD, &waiting) != 0 || waiting >= capacity;
  });
}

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
    AwaitAFullPipe(fds[0]);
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

// The write end of a pipe, or the terminal side of a pseudo-terminal, with
// the end that reads it.
struct Channel {
  int write = -1;
  int read = -1;
};

Channel OpenChannel(bool terminal) {
  Channel c;
  if (!terminal) {
    int fds[2];
    if (pipe(fds) == 0) c = Channel{fds[1], fds[0]};
    return c;
  }
  c.read = posix_openpt(O_RDWR | O_NOCTTY);
  if (c.read < 0 || grantpt(c.read) != 0 || unlockpt(c.read) != 0) return c;
  c.write = open(ptsname(c.read), O_RDWR | O_NOCTTY);
  termios mode {};
  tcgetattr(c.write, &mode);
  cfmakeraw(&mode);
  tcsetattr(c.write, TCSANOW, &mode);
  return c;
}

// A kept route writes every time the same way: a pipe or a terminal gets a
// descriptor of its own once, kept until another route is, with none opened
// or closed per write, the bytes in order and the shared description left
// blocking.
TEST(KeepOutputRoute, WritesEachTimeTheSameWayAndLeavesTheSharedDescriptionBlocking) {
  struct Case {
    const char* name;
    bool terminal;
  } cases[] = {{"pipe", false}, {"terminal", true}};
  for (const Case& c : cases) {
    const Channel channel = OpenChannel(c.terminal);
    ASSERT_GE(channel.write, 0) << c.name;
    const int before = DescriptorsOfThePipe(channel.write);
    rtl::KeepOutputRoute(channel.write);
    EXPECT_EQ(DescriptorsOfThePipe(channel.write), before + 1) << c.name;
    for (const char* text : {"one ", "two ", "three"}) {
      EXPECT_EQ(rtl::WriteOutput(channel.write, text, std::strlen(text)), rtl::dos::kOk) << c.name;
      EXPECT_EQ(DescriptorsOfThePipe(channel.write), before + 1)
          << c.name << ": a descriptor opened or closed per write";
    }
    EXPECT_EQ(fcntl(channel.write, F_GETFL) & O_NONBLOCK, 0)
        << c.name << ": the shared description was changed";
    rtl::KeepOutputRoute(-1);
    EXPECT_EQ(DescriptorsOfThePipe(channel.write), before) << c.name;
    char buf[64];
    std::string received;
    while (received.size() < std::strlen("one two three")) {
      const ssize_t n = read(channel.read, buf, sizeof buf);
      if (n <= 0) break;
      received.append(buf, static_cast<std::size_t>(n));
    }
    close(channel.write);
    close(channel.read);
    EXPECT_EQ(received, "one two three") << c.name;
  }
}

}  // namespace
