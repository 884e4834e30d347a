#include "tests/support/vterm_pty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>

namespace testsupport {
namespace {

using Clock = std::chrono::steady_clock;

int MsSince(Clock::time_point start) {
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// ANSI colour order to DOS order and back: Blue and Red, Cyan and Brown swap.
constexpr std::array<int, 8> kAnsiToDos = {0, 4, 2, 6, 1, 5, 3, 7};

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

[[noreturn]] void ExecChild(const std::vector<std::string>& argv, const std::string& cwd,
                            const std::vector<std::string>& env, int slave) {
  ::setsid();
  ::ioctl(slave, TIOCSCTTY, 0);
  for (int fd = 0; fd < 3; ++fd) ::dup2(slave, fd);
  if (slave > 2) ::close(slave);
  if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
  ::setenv("TERM", "xterm-256color", 1);
  for (const std::string& entry : env) {
    const auto eq = entry.find('=');
    if (eq == std::string::npos) {
      ::unsetenv(entry.c_str());
    } else {
      ::setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
    }
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  ::signal(SIGINT, SIG_DFL);
  ::signal(SIGPIPE, SIG_DFL);
  ::execvp(args[0], args.data());
  ::_exit(127);
}

}  // namespace

VtermPty::VtermPty(int rows, int columns) : rows_(rows), columns_(columns) {
  vt_ = vterm_new(rows, columns);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &VtermPty::OnEmulatorOutput, this);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_reset(screen_, 1);
}

VtermPty::~VtermPty() {
  if (pid_ > 0 && !exited_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
  vterm_free(vt_);
}

bool VtermPty::Start(const std::vector<std::string>& argv, const std::string& cwd,
                     const std::vector<std::string>& env) {
  if (argv.empty() || pid_ > 0) return false;
  struct winsize size {};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(columns_);
  if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return false;
  ::tcgetattr(slave_, &initialMode_);
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  pid_ = ::fork();
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    ::close(master_);
    ExecChild(argv, cwd, env, slave_);
  }
  ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
  return true;
}

void VtermPty::OnEmulatorOutput(const char* bytes, size_t length, void* self) {
  // The emulator's answers (cursor reports and the like) go back as input.
  auto* term = static_cast<VtermPty*>(self);
  if (term->master_ >= 0) {
    [[maybe_unused]] const ssize_t n = ::write(term->master_, bytes, length);
  }
}

void VtermPty::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void VtermPty::Signal(int sig) {
  if (pid_ > 0 && !exited_) ::kill(pid_, sig);
}

void VtermPty::Reap() {
  if (pid_ <= 0 || exited_) return;
  if (::waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
}

bool VtermPty::ReadOnce(int timeoutMs) {
  struct pollfd watch {master_, POLLIN, 0};
  if (::poll(&watch, 1, timeoutMs) <= 0) return false;
  std::array<char, 4096> buf{};
  const ssize_t n = ::read(master_, buf.data(), buf.size());
  if (n <= 0) return false;
  output_.append(buf.data(), static_cast<size_t>(n));
  vterm_input_write(vt_, buf.data(), static_cast<size_t>(n));
  return true;
}

void VtermPty::PumpIdle(int idleMs, int maxMs) {
  const auto start = Clock::now();
  while (MsSince(start) < maxMs) {
    Reap();
    if (!ReadOnce(idleMs)) {
      Reap();
      return;
    }
  }
}

bool VtermPty::WaitForText(std::string_view text, int maxMs) {
  const auto start = Clock::now();
  for (;;) {
    if (ScreenText().find(text) != std::string::npos) return true;
    if (MsSince(start) >= maxMs) return false;
    Reap();
    if (!ReadOnce(20) && exited_) {
      PumpIdle(20, 1000);
      return ScreenText().find(text) != std::string::npos;
    }
  }
}

bool VtermPty::WaitExit(int maxMs) {
  const auto start = Clock::now();
  while (!exited_ && MsSince(start) < maxMs) {
    ReadOnce(20);
    Reap();
  }
  if (exited_) PumpIdle(20, 2000);  // what it wrote before it ended
  return exited_;
}

int VtermPty::ExitCode() const {
  return exited_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

int VtermPty::TermSignal() const {
  return exited_ && WIFSIGNALED(status_) ? WTERMSIG(status_) : 0;
}

namespace {

int DosColour(VTermColor colour, bool background) {
  if (background ? VTERM_COLOR_IS_DEFAULT_BG(&colour) : VTERM_COLOR_IS_DEFAULT_FG(&colour)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&colour)) {
    const int idx = colour.indexed.idx;
    if (idx >= 16) return -1;
    return (idx & 8) + kAnsiToDos[static_cast<size_t>(idx & 7)];
  }
  return -1;  // a 24-bit colour is none of the sixteen
}

}  // namespace

VtCell VtermPty::CellAt(int row, int column) const {
  VTermScreenCell cell{};
  VtCell out;
  VTermPos pos{row - 1, column - 1};
  if (vterm_screen_get_cell(screen_, pos, &cell) == 0) return out;
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
    AppendUtf8(out.text, cell.chars[i]);
  }
  if (out.text.empty()) out.text.push_back(' ');  // not = " ": GCC 12 -O2 sees a false overlap in it
  out.fg = DosColour(cell.fg, false);
  out.bg = DosColour(cell.bg, true);
  out.blink = cell.attrs.blink != 0;
  out.bold = cell.attrs.bold != 0;
  return out;
}

std::string VtermPty::RowText(int row) const {
  std::string text;
  for (int c = 1; c <= columns_; ++c) text += CellAt(row, c).text;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string VtermPty::ScreenText() const {
  std::string text;
  for (int r = 1; r <= rows_; ++r) text += RowText(r) + "\n";
  return text;
}

int VtermPty::CursorRow() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

int VtermPty::CursorColumn() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

struct termios VtermPty::Mode() const {
  struct termios mode {};
  ::tcgetattr(slave_, &mode);
  return mode;
}

}  // namespace testsupport
