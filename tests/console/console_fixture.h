// A console over the screen model alone, with keys from a pipe that holds
// the given bytes, for the console's own tests.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "rtl/console/crt.h"
#include "rtl/console/screen.h"
#include "rtl/ctrlbreak.h"
#include "rtl/runerror.h"

namespace console_test {

// Keys as a pipe delivers them; the write end is closed at once, so the
// input ends after the bytes.
class PipedKeys {
 public:
  explicit PipedKeys(std::string_view bytes) {
    if (::pipe(fds_) != 0) return;
    [[maybe_unused]] const ssize_t n = ::write(fds_[1], bytes.data(), bytes.size());
    ::close(fds_[1]);
  }
  ~PipedKeys() { ::close(fds_[0]); }
  PipedKeys(const PipedKeys&) = delete;
  PipedKeys& operator=(const PipedKeys&) = delete;
  int fd() const { return fds_[0]; }

 private:
  int fds_[2] = {-1, -1};
};

// An output the renderer writes to, kept in memory for the test to read.
class MemoryOutput {
 public:
  MemoryOutput() : fd_(::memfd_create("console-out", 0)) {}
  ~MemoryOutput() { ::close(fd_); }
  MemoryOutput(const MemoryOutput&) = delete;
  MemoryOutput& operator=(const MemoryOutput&) = delete;
  int fd() const { return fd_; }
  off_t Size() const { return ::lseek(fd_, 0, SEEK_END); }
  // What was written from byte `from` on.
  std::string Text(off_t from = 0) const {
    std::string text;
    char buf[4096];
    for (off_t at = from;;) {
      const ssize_t n = ::pread(fd_, buf, sizeof buf, at);
      if (n <= 0) return text;
      text.append(buf, static_cast<size_t>(n));
      at += n;
    }
  }

 private:
  int fd_;
};

inline void StartModelConsole(int inFd, int width = 80, int height = 25,
                              rtl::crt::Rendering rendering = rtl::crt::Rendering::None,
                              int outFd = -1) {
  rtl::InOutRes = 0;
  rtl::BreakPending = 0;
  rtl::crt::ConsoleSetup setup;
  setup.inFd = inFd;
  setup.outFd = outFd;
  setup.rendering = rendering;
  setup.width = width;
  setup.height = height;
  rtl::crt::StartConsoleForTest(setup);
}

// The bytes of a model row, trailing blanks removed.
inline std::string RowText(int y) {
  std::string text;
  for (int x = 1; x <= rtl::console::ScreenWidth(); ++x) {
    text += static_cast<char>(rtl::console::CellAt(x, y).ch);
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

inline std::uint8_t AttrAt(int x, int y) { return rtl::console::CellAt(x, y).attr; }

}  // namespace console_test
