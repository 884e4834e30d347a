#include "rtl/stdout_text.h"

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <termios.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <iterator>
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

// Whether this kernel writes to a pipe asked not to wait (RWF_NOWAIT; Linux
// 5.8 and later, and not qemu-user, which refuses the flag).
bool KernelWritesAPipeWithoutWaiting() {
  int fds[2];
  if (pipe(fds) != 0) return false;
  iovec piece{const_cast<char*>("x"), 1};
  const bool written = pwritev2(fds[1], &piece, 1, -1, RWF_NOWAIT) == 1;
  close(fds[0]);
  close(fds[1]);
  return written;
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

// A kept route writes every time the same way, with no descriptor opened or
// closed per write, the bytes in order and the shared description left
// blocking. A pipe needs no descriptor of its own (the kernel is asked per
// write not to wait); a terminal gets one, kept until another route is.
// Where the kernel cannot write a pipe so, the next test has the pipe.
TEST(KeepOutputRoute, WritesEachTimeTheSameWayAndLeavesTheSharedDescriptionBlocking) {
  struct Case {
    const char* name;
    bool terminal;
    int ownDescriptors;
  } cases[] = {{"pipe", false, 0}, {"terminal", true, 1}};
  const bool noWait = KernelWritesAPipeWithoutWaiting();
  for (const Case& c : cases) {
    if (!c.terminal && !noWait) continue;
    const Channel channel = OpenChannel(c.terminal);
    ASSERT_GE(channel.write, 0) << c.name;
    const int before = DescriptorsOfThePipe(channel.write);
    rtl::KeepOutputRoute(channel.write);
    EXPECT_EQ(DescriptorsOfThePipe(channel.write), before + c.ownDescriptors) << c.name;
    for (const char* text : {"one ", "two ", "three"}) {
      EXPECT_EQ(rtl::WriteOutput(channel.write, text, std::strlen(text)), rtl::dos::kOk) << c.name;
      EXPECT_EQ(DescriptorsOfThePipe(channel.write), before + c.ownDescriptors)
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
  if (!noWait) GTEST_SKIP() << "pipe: this kernel refuses writes that must not wait (RWF_NOWAIT)";
}

// Where the kernel refuses a write that must not wait on the shared
// description (older kernels and qemu-user; elsewhere a seccomp filter says
// so), the first write finds out and the output goes on through a
// description of its own: a slow reader still gets every byte, the shared
// description stays blocking. Run in a child, which the filter binds for
// good.
TEST(KeepOutputRoute, AKernelThatCannotWriteWithoutWaitingGetsADescriptorOfItsOwn) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string sent(300000, '\0');
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>('a' + i % 26);
  const bool filtered = KernelWritesAPipeWithoutWaiting();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    sock_filter refuse[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_pwritev2, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EOPNOTSUPP & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(refuse)), refuse};
    if (filtered && (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
                     prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)) {
      _exit(3);
    }
    rtl::KeepOutputRoute(fds[1]);
    const int before = DescriptorsOfThePipe(fds[1]);
    if (rtl::WriteOutput(fds[1], sent.data(), sent.size()) != rtl::dos::kOk) _exit(1);
    if (DescriptorsOfThePipe(fds[1]) != before + 1) _exit(2);
    if ((fcntl(fds[1], F_GETFL) & O_NONBLOCK) != 0) _exit(4);
    _exit(0);
  }
  close(fds[1]);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the pipe fills first
  std::string received;
  char buf[8192];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) {
    received.append(buf, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "seccomp filters refused here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the write failed, 2: no descriptor of its own, "
                                       "4: the shared description was changed";
  EXPECT_EQ(received.size(), sent.size());
  EXPECT_TRUE(received == sent);
}

}  // namespace
