// How many writes the line input's echo takes: keys that come in together
// are echoed in one write, keys typed one by one each as they come. The
// console writes to a packet socket, which keeps every write a packet.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/console/console_fixture.h"

namespace {

using rtl::crt::Rendering;

// How long an echo may take to come: a guard against a hang only.
constexpr int kEchoGuardMs = 60000;

class PacketOutput {
 public:
  PacketOutput() { ::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds_); }
  ~PacketOutput() {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  PacketOutput(const PacketOutput&) = delete;
  PacketOutput& operator=(const PacketOutput&) = delete;
  int fd() const { return fds_[0]; }

  // The next write, or "" when none comes within timeoutMs.
  std::string Next(int timeoutMs) const {
    pollfd watch{fds_[1], POLLIN, 0};
    if (::poll(&watch, 1, timeoutMs) <= 0) return {};
    char buf[16384];
    const ssize_t n = ::recv(fds_[1], buf, sizeof buf, 0);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
  }
  std::vector<std::string> Waiting() const {
    std::vector<std::string> writes;
    for (std::string w = Next(0); !w.empty(); w = Next(0)) writes.push_back(w);
    return writes;
  }

 private:
  int fds_[2] = {-1, -1};
};

TEST(EchoWrites, KeysThatCameTogetherAreEchoedInOneWrite) {
  struct Case {
    Rendering rendering;
    std::vector<std::string> writes;  // while the line is read
  } cases[] = {
      // The prompt went out with the flush before.
      {Rendering::Cells, {"sysop\r\n"}},
      // The plain log shows the prompt's row only before a real wait: with
      // the keys there already, the row goes out whole when it is left.
      {Rendering::Plain, {"> sysop\n"}},
  };
  for (const Case& c : cases) {
    console_test::PipedKeys keys("sysop\r");
    PacketOutput out;
    console_test::StartModelConsole(keys.fd(), 80, 25, c.rendering, out.fd());
    rtl::crt::WriteText("> ");
    rtl::crt::Flush();
    out.Waiting();
    rtl::String line;
    rtl::crt::ReadLine(line);
    EXPECT_EQ(line.view(), "sysop");
    std::vector<std::string> writes = out.Waiting();
    // Only the console renderer places the cursor; its bytes are not the point.
    if (c.rendering == Rendering::Cells && writes.size() == 1) {
      EXPECT_NE(writes[0].find("sysop"), std::string::npos) << writes[0];
      writes[0] = c.writes[0];
    }
    EXPECT_EQ(writes, c.writes) << static_cast<int>(c.rendering);
  }
}

TEST(EchoWrites, KeysTypedOneByOneAreEachEchoedAsTheyCome) {
  int keys[2];
  ASSERT_EQ(::pipe(keys), 0);
  PacketOutput out;
  console_test::StartModelConsole(keys[0], 80, 25, Rendering::Cells, out.fd());
  rtl::crt::WriteText("> ");
  rtl::crt::Flush();
  out.Waiting();
  std::thread typist([&] {
    for (char c : std::string("abc")) {
      ASSERT_EQ(::write(keys[1], &c, 1), 1);
      const std::string echo = out.Next(kEchoGuardMs);
      EXPECT_NE(echo.find(c), std::string::npos) << "no echo of " << c << " in " << testing::PrintToString(echo);
    }
    ASSERT_EQ(::write(keys[1], "\r", 1), 1);
  });
  rtl::String line;
  rtl::crt::ReadLine(line);
  typist.join();
  EXPECT_EQ(line.view(), "abc");
  ::close(keys[0]);
  ::close(keys[1]);
}

}  // namespace
