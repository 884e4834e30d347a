/*
 * Runs a program on a pseudo-terminal and feeds what it writes to a libvterm emulator, so that a
 * test can ask what stands on the screen. Launch opens the terminal and forks; from then on output
 * moves only when a wait method calls ReadOnce, which adds it to output_ and passes it to the
 * emulator. The emulator's answers travel back through OnEmulatorOutput as input. Reap records the
 * program's end in exited_ and status_, on which the exit queries and the guards against
 * signalling a reaped process rest.
 */
#include "tests/support/vterm_pty.h"

#include <fcntl.h>
#include <iconv.h>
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
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/spawn_run.h"

namespace testsupport {
namespace {

using Clock = std::chrono::steady_clock;

int MsSince(Clock::time_point start) {
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// ANSI colour order to DOS order and back: Blue and Red, Cyan and Brown swap.
constexpr std::array<int, 8> kAnsiToDos = {0, 4, 2, 6, 1, 5, 3, 7};

// Takes the shortest form for the code point: U+2554 lies below 0x10000 and becomes the three
// bytes E2 95 94.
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

// The shell's part of job control: the program in a group of its own that
// owns the terminal; this process waits for it and ends as it ended.
void RunAsJob() {
  // Both sides call setpgid, so the group exists whichever of them runs first after the fork.
  const pid_t job = ::fork();
  if (job < 0) ::_exit(126);
  if (job == 0) {
    ::setpgid(0, 0);
    ::signal(SIGTTOU, SIG_IGN);  // taking the terminal from the background
    ::tcsetpgrp(0, ::getpgrp());
    ::signal(SIGTTOU, SIG_DFL);
    // Only the new job returns, to go on to the exec in ExecChild; the waiting process leaves
    // through _exit.
    return;
  }
  ::setpgid(job, job);
  int status = 0;
  while (::waitpid(job, &status, 0) < 0 && errno == EINTR) {
  }
  // Dies of the same signal as the job, so that the test's waitpid on this process sees the signal
  // and not a plain exit code.
  if (WIFSIGNALED(status)) {
    ::signal(WTERMSIG(status), SIG_DFL);
    ::kill(::getpid(), WTERMSIG(status));
  }
  ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 127);
}

// Only calls that are safe between a fork and an exec: what the child needs
// was made before the fork.
[[noreturn]] void ExecChild(const char* program, char* const* args, char* const* envp,
                            const char* cwd, int slave, bool asJob) {
  ::setsid();
  ::ioctl(slave, TIOCSCTTY, 0);
  for (int fd = 0; fd < 3; ++fd) ::dup2(slave, fd);
  // A slave numbered 0 to 2 is itself one of the standard descriptors and must stay open.
  if (slave > 2) ::close(slave);
  if (asJob) RunAsJob();
  if (cwd[0] != '\0' && ::chdir(cwd) != 0) ::_exit(126);
  ::signal(SIGINT, SIG_DFL);
  ::signal(SIGPIPE, SIG_DFL);
  ::execve(program, args, envp);
  ::_exit(127);
}

// The terminal the emulator is, in a UTF-8 locale (the emulator reads
// UTF-8), with the test's own changes on top.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& env) {
  // The bare names remove LC_ALL and LC_CTYPE, either of which would override LANG. The test's
  // changes follow, and the later change of a name wins.
  std::vector<std::string> changes = {"TERM=xterm-256color", "LC_ALL", "LC_CTYPE",
                                      "LANG=C.UTF-8"};
  changes.insert(changes.end(), env.begin(), env.end());
  return EnvironmentWith(changes);
}

}  // namespace

VtermPty::VtermPty(int rows, int columns) : rows_(rows), columns_(columns) {
  vt_ = vterm_new(rows, columns);
  vterm_set_utf8(vt_, 1);
  // The emulator keeps this pointer for its callback, so the object must stay at its address.
  vterm_output_set_callback(vt_, &VtermPty::OnEmulatorOutput, this);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_reset(screen_, 1);
}

VtermPty::~VtermPty() {
  if (pid_ > 0 && !exited_) {
    // After StartAsJob the program is in a group of its own and pid_ is merely the process waiting
    // for it, so killing pid_ alone would leave the program running.
    const pid_t job = ForegroundGroup();
    if (job > 0 && job != pid_) ::kill(-job, SIGKILL);
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
  // Frees the iconv descriptor; with false the call returns before it touches the emulator.
  SetCodePage437(false);
  vterm_free(vt_);
}

bool VtermPty::Start(const std::vector<std::string>& argv, const std::string& cwd,
                     const std::vector<std::string>& env) {
  return Launch(argv, cwd, env, false);
}

bool VtermPty::StartAsJob(const std::vector<std::string>& argv, const std::string& cwd,
                          const std::vector<std::string>& env) {
  return Launch(argv, cwd, env, true);
}

bool VtermPty::Launch(const std::vector<std::string>& argv, const std::string& cwd,
                      const std::vector<std::string>& env, bool asJob) {
  // One object runs one program: a second start is refused, even after the first has ended.
  if (argv.empty() || pid_ > 0) return false;
  struct winsize size {};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(columns_);
  if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return false;
  ::tcgetattr(slave_, &initialMode_);
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  // Sent before the fork, so these bytes already wait in the terminal when the program starts.
  Send(typedAhead_);
  const std::string program = ProgramOnPath(argv[0]);
  std::vector<std::string> args = argv;
  std::vector<std::string> environment = ChildEnvironment(env);
  // The pointers lead into the strings of args and environment, which must stay unchanged until
  // the exec.
  std::vector<char*> argPointers = ExecPointers(args);
  std::vector<char*> envPointers = ExecPointers(environment);
  pid_ = ::fork();
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    ::close(master_);
    ExecChild(program.c_str(), argPointers.data(), envPointers.data(), cwd.c_str(), slave_, asJob);
  }
  ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
  return true;
}

namespace {

// ESC [ row ; column R: the emulator's answer to CSI 6 n, which it gives in
// one piece.
bool IsCursorReport(std::string_view bytes) {
  // The shortest report, ESC [ 1 ; 1 R, has six bytes; without the first two and the last, "1;1"
  // is left to check.
  if (bytes.size() < 6 || bytes.substr(0, 2) != "\x1b[" || bytes.back() != 'R') return false;
  const std::string_view numbers = bytes.substr(2, bytes.size() - 3);
  return numbers.find_first_not_of("0123456789;") == std::string_view::npos &&
         numbers.find(';') != std::string_view::npos;
}

}  // namespace

void VtermPty::OnEmulatorOutput(const char* bytes, size_t length, void* self) {
  // The emulator's answers (cursor reports and the like) go back as input.
  auto* term = static_cast<VtermPty*>(self);
  const std::string_view answer(bytes, length);
  if (IsCursorReport(answer)) {
    // Counted in each mode, so a test can see that the program asked even when the answer is
    // dropped or held.
    ++term->reportsAsked_;
    if (term->cursorReports_ == CursorReports::Unanswered) return;
    if (term->cursorReports_ == CursorReports::Held) {
      term->heldReports_.append(answer);
      return;
    }
  }
  if (term->master_ >= 0) term->Send(answer);
}

void VtermPty::ReleaseHeldReports() {
  Send(heldReports_);
  heldReports_.clear();
}

void VtermPty::SetUtf8(bool utf8) {
  // The emulator takes its decoding at a reset.
  vterm_set_utf8(vt_, utf8 ? 1 : 0);
  // The hard reset also clears the screen, so the decoding is best chosen before there is output
  // to look at.
  vterm_screen_reset(screen_, 1);
}

void VtermPty::SetBoldIsBright(bool bright) {
  vterm_state_set_bold_highbright(vterm_obtain_state(vt_), bright ? 1 : 0);
}

void VtermPty::SetCodePage437(bool cp437) {
  if (fromCp437_ != nullptr) ::iconv_close(static_cast<iconv_t>(fromCp437_));
  fromCp437_ = nullptr;
  if (!cp437) return;
  const iconv_t cd = ::iconv_open("UTF-8", "IBM437");
  if (cd != reinterpret_cast<iconv_t>(-1)) fromCp437_ = cd;
  // ReadOnce turns the bytes into UTF-8 before the emulator gets them, so the emulator must decode
  // UTF-8 from here on.
  SetUtf8(true);
}

void VtermPty::Resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  vterm_set_size(vt_, rows, columns);
  struct winsize size {};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  // A changed size makes the kernel send SIGWINCH to the foreground group. Before Launch there is
  // no terminal yet, and the stored numbers are used when it is opened.
  if (master_ >= 0) ::ioctl(master_, TIOCSWINSZ, &size);
}

pid_t VtermPty::ForegroundGroup() const { return master_ >= 0 ? ::tcgetpgrp(master_) : -1; }

bool VtermPty::WaitJobStopped(int maxMs) {
  const auto start = Clock::now();
  for (;;) {
    const pid_t job = ForegroundGroup();
    std::string stat;
    if (job > 0) {
      std::FILE* f = std::fopen(("/proc/" + std::to_string(job) + "/stat").c_str(), "r");
      if (f != nullptr) {
        std::array<char, 512> line{};
        if (std::fgets(line.data(), static_cast<int>(line.size()), f) != nullptr) stat = line.data();
        std::fclose(f);
      }
    }
    // "pid (name) S ...": the state follows the name's closing parenthesis.
    const auto close = stat.rfind(')');
    // The last parenthesis is searched for because the name may hold some itself. In "12 (sh) T 1"
    // it is at index 6 and the state at index 8.
    if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'T') return true;
    if (MsSince(start) >= maxMs) return false;
    // Reading paces the loop and also drains the terminal, so a program blocked on output can go
    // on to its stop.
    ReadOnce(10);
  }
}

void VtermPty::WriteAsOtherProgram(std::string_view bytes) {
  // Bytes written to the slave come out at the master mixed with the program's own, as from a
  // second program on the same terminal.
  [[maybe_unused]] const ssize_t n = ::write(slave_, bytes.data(), bytes.size());
}

void VtermPty::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    // A write may take only part of the bytes; the rest goes round again. An error other than
    // EINTR drops what is left.
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void VtermPty::Signal(int sig) {
  // A reaped process's number may be given to another one, hence the check of exited_. After
  // StartAsJob the signal reaches the waiting process, not the program's group.
  if (pid_ > 0 && !exited_) ::kill(pid_, sig);
}

void VtermPty::Reap() {
  if (pid_ <= 0 || exited_) return;
  // WNOHANG keeps this from blocking. The status can be collected once only, and exited_ marks
  // that status_ now holds it.
  if (::waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
}

bool VtermPty::ReadOnce(int timeoutMs) {
  struct pollfd watch {master_, POLLIN, 0};
  if (::poll(&watch, 1, timeoutMs) <= 0) return false;
  std::array<char, 4096> buf{};
  const ssize_t n = ::read(master_, buf.data(), buf.size());
  if (n <= 0) return false;
  // Kept as the program wrote it, before any conversion, so WaitForOutput looks for raw bytes,
  // escape sequences included.
  output_.append(buf.data(), static_cast<size_t>(n));
  if (fromCp437_ == nullptr) {
    // The emulator may call OnEmulatorOutput from inside this call, so an answer can be on its way
    // before ReadOnce returns.
    vterm_input_write(vt_, buf.data(), static_cast<size_t>(n));
    return true;
  }
  // One byte is one character in code page 437: no sequence is ever cut.
  std::array<char, 4 * 4096> utf8{};
  // A character of code page 437 takes at most three bytes in UTF-8, so 4096 of them need no more
  // than 12288 of the 16384 here.
  char* in = buf.data();
  std::size_t inLeft = static_cast<std::size_t>(n);
  char* out = utf8.data();
  std::size_t outLeft = utf8.size();
  ::iconv(static_cast<iconv_t>(fromCp437_), &in, &inLeft, &out, &outLeft);
  vterm_input_write(vt_, utf8.data(), utf8.size() - outLeft);
  return true;
}

void VtermPty::PumpIdle(int idleMs, int maxMs) {
  const auto start = Clock::now();
  // Each piece of output starts the idle time anew; maxMs bounds a program that keeps writing.
  // With 20 and 1000 the whole takes about 1020 ms at most.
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
    // Looked at before the clock, so a maxMs of 0 still checks the screen as it stands.
    if (ScreenText().find(text) != std::string::npos) return true;
    if (MsSince(start) >= maxMs) return false;
    Reap();
    // This process keeps the slave open, so the program's end is no hang-up on the master. Reap
    // comes first: an empty read with exited_ set then means the output has run dry after the end.
    if (!ReadOnce(20) && exited_) {
      PumpIdle(20, 1000);
      return ScreenText().find(text) != std::string::npos;
    }
  }
}

bool VtermPty::WaitForOutput(std::string_view bytes, int maxMs) {
  const auto start = Clock::now();
  for (;;) {
    if (output_.find(bytes) != std::string::npos) return true;
    if (MsSince(start) >= maxMs) return false;
    Reap();
    if (!ReadOnce(20) && exited_) return output_.find(bytes) != std::string::npos;
  }
}

bool VtermPty::WaitExit(int maxMs) {
  const auto start = Clock::now();
  while (!exited_ && MsSince(start) < maxMs) {
    // Output is read while waiting, since a program blocked on a full terminal could not end.
    ReadOnce(20);
    Reap();
  }
  if (exited_) PumpIdle(20, 2000);  // what it wrote before it ended
  return exited_;
}

int VtermPty::ExitCode() const {
  // -1 stands both for a program still running and for one ended by a signal; TermSignal tells
  // these apart.
  return exited_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

int VtermPty::TermSignal() const {
  return exited_ && WIFSIGNALED(status_) ? WTERMSIG(status_) : 0;
}

namespace {

int DosColour(VTermColor colour, bool background) {
  // The terminal's default colour gives -1, which keeps it distinct from a black set on purpose,
  // 0.
  if (background ? VTERM_COLOR_IS_DEFAULT_BG(&colour) : VTERM_COLOR_IS_DEFAULT_FG(&colour)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&colour)) {
    const int idx = colour.indexed.idx;
    if (idx >= 16) return -1;
    // Bit 3 is brightness and stays; the low three bits are translated. ANSI 12, bright blue,
    // becomes 8 + 1 = 9.
    return (idx & 8) + kAnsiToDos[static_cast<size_t>(idx & 7)];
  }
  return -1;  // a 24-bit colour is none of the sixteen
}

}  // namespace

VtCell VtermPty::CellAt(int row, int column) const {
  VTermScreenCell cell{};
  VtCell out;
  // Rows and columns count from 1 here and from 0 in the emulator. A position off the screen gives
  // a default VtCell.
  VTermPos pos{row - 1, column - 1};
  if (vterm_screen_get_cell(screen_, pos, &cell) == 0) return out;
  // A cell can hold a base character with combining marks, so its text may be several code points.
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
  // Rows are joined by newlines and have lost their trailing blanks, so a text that runs over a
  // row's end is found only when the search includes the newline.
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

// Asked of the slave this process holds, so the settings the program left behind can still be read
// after its end.
struct termios VtermPty::Mode() const {
  struct termios mode {};
  ::tcgetattr(slave_, &mode);
  return mode;
}

}  // namespace testsupport
