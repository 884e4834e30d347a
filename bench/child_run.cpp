#include "bench/child_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string_view>

namespace bench {
namespace {

// A run that takes longer than this has hung on a prompt it never saw.
constexpr double kTimeLimitSeconds = 30.0;

[[noreturn]] void Exec(const std::vector<std::string>& argv, const std::string& dir) {
  if (::chdir(dir.c_str()) != 0) ::_exit(126);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  ::execvp(args[0], args.data());
  ::_exit(127);
}

void Reap(pid_t pid, double started, ChildRun& run) {
  rusage usage{};
  while (::wait4(pid, &run.status, 0, &usage) < 0 && errno == EINTR) {
  }
  run.wallSeconds = Now() - started;
  run.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

void WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

void CloseBoth(const std::array<int, 2>& fds) {
  ::close(fds[0]);
  ::close(fds[1]);
}

// Appends what `fd` has to the run's output; false at its end (or an error).
bool TakeOutput(int fd, ChildRun& run) {
  std::array<char, 4096> chunk{};
  for (;;) {
    const ssize_t n = ::read(fd, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    run.output.append(chunk.data(), static_cast<std::size_t>(n));
    return true;
  }
}

bool ReadToTheEnd(int fd, ChildRun& run) {
  while (TakeOutput(fd, run)) {
  }
  return true;
}

// The VmHWM line of a living process, in KiB; 0 when it cannot be read.
long HighWaterKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

// Lets a traced child run to its end, reading its output meanwhile, and
// takes its peak at the stop just before it ends, when its memory is its
// own. The child is left to be reaped; false when it outlasted the limit.
bool FollowToItsExit(pid_t pid, int out, double started, ChildRun& run) {
  bool outOpen = true;
  bool execSeen = false;
  for (;;) {
    if (Now() - started > kTimeLimitSeconds) {
      ::kill(pid, SIGKILL);
      return false;
    }
    int status = 0;
    const pid_t got = ::waitpid(pid, &status, WNOHANG);
    if (got == pid && !WIFSTOPPED(status)) {
      // Ended: back with the status for Reap, which collects it again.
      run.status = status;
      return false;
    }
    if (got == pid) {
      const int signal = WSTOPSIG(status);
      const unsigned event = static_cast<unsigned>(status) >> 16;
      long pass = 0;
      if (event == PTRACE_EVENT_EXIT) {
        run.peakKiB = HighWaterKiB(pid);
        ::ptrace(PTRACE_CONT, pid, nullptr, nullptr);
        if (outOpen) ReadToTheEnd(out, run);  // ends as the child's end closes the pipe
        return true;
      }
      if (signal == SIGTRAP && event == 0 && !execSeen) {
        // The stop after the exec: from here on only the exit stops it.
        execSeen = true;
        ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL);
      } else if (signal != SIGTRAP) {
        pass = signal;  // a signal of the run's own goes on to it
      }
      ::ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(pass));
      continue;
    }
    pollfd watch{out, POLLIN, 0};
    if (outOpen && ::poll(&watch, 1, 5) > 0) outOpen = TakeOutput(out, run);
    if (!outOpen) ::usleep(1000);
  }
}

// Types the next step's keys once its text has appeared past `searchFrom`.
void TypeWhenAsked(int master, const std::string& output, const std::vector<TypedStep>& steps,
                   std::size_t& next, std::size_t& searchFrom) {
  while (next < steps.size()) {
    const std::size_t at = output.find(steps[next].shownText, searchFrom);
    if (at == std::string::npos) return;
    searchFrom = at + steps[next].shownText.size();
    WriteAll(master, steps[next].keys);
    ++next;
  }
}

// The terminal stands for a UTF-8 one, as the replay reads UTF-8: the
// start-up's question (one UTF-8 character written from row 2, column 1,
// then a request for the cursor's position) gets the answer such a
// terminal gives, the cursor in column 2.
void AnswerCursorRequests(int master, const std::string& output, std::size_t& searchFrom) {
  constexpr std::string_view kRequest = "\x1b[6n";
  for (std::size_t at; (at = output.find(kRequest, searchFrom)) != std::string::npos;) {
    searchFrom = at + kRequest.size();
    WriteAll(master, "\x1b[2;2R");
  }
}

}  // namespace

double Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double Seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

std::filesystem::path ScratchRoot(const std::string& prefix) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

std::filesystem::path CopyOfSample(const std::filesystem::path& root, const std::string& name,
                                   const std::filesystem::path& sample) {
  const std::filesystem::path dir = root / name;
  std::filesystem::create_directory(dir);
  for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(sample)) {
    std::filesystem::copy(e.path(), dir / e.path().filename());
  }
  return dir;
}

std::vector<TypedStep> ConversionAnswers() { return {{"here:", "sysop\r"}, {"PAUSE", " "}}; }

ChildRun RunPiped(const std::vector<std::string>& argv, const std::string& dir,
                  const std::string& input, Peak peak) {
  ChildRun run;
  std::array<int, 2> keys{};
  std::array<int, 2> screen{};
  if (::pipe2(keys.data(), O_CLOEXEC) != 0) return run;
  if (::pipe2(screen.data(), O_CLOEXEC) != 0) {
    CloseBoth(keys);
    return run;
  }
  WriteAll(keys[1], input);  // a few bytes: the pipe holds them before the start
  ::close(keys[1]);
  const bool traced = peak == Peak::Measured;
  const double started = Now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(keys[0], 0);
    ::dup2(screen[1], 1);
    if (traced) ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    Exec(argv, dir);
  }
  ::close(keys[0]);
  ::close(screen[1]);
  if (pid < 0) {
    ::close(screen[0]);
    return run;
  }
  run.ok = traced ? FollowToItsExit(pid, screen[0], started, run) : ReadToTheEnd(screen[0], run);
  ::close(screen[0]);
  Reap(pid, started, run);
  return run;
}

ChildRun RunInTerminal(const std::vector<std::string>& argv, const std::string& dir,
                       const std::vector<TypedStep>& steps, const std::string& term) {
  ChildRun run;
  winsize size{};
  size.ws_row = kTerminalRows;
  size.ws_col = kTerminalColumns;
  int master = -1;
  int slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) return run;
  const double started = Now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(master);
    ::setsid();
    ::ioctl(slave, TIOCSCTTY, 0);
    for (int fd = 0; fd < 3; ++fd) ::dup2(slave, fd);
    if (slave > 2) ::close(slave);
    ::setenv("TERM", term.c_str(), 1);
    ::unsetenv("LC_ALL");  // the replay reads UTF-8
    ::unsetenv("LC_CTYPE");
    ::setenv("LANG", "C.UTF-8", 1);
    Exec(argv, dir);
  }
  ::close(slave);  // the reads end (EIO) once the child's side is closed
  if (pid < 0) {
    ::close(master);
    return run;
  }
  std::size_t next = 0;
  std::size_t searchFrom = 0;
  std::size_t requestsFrom = 0;
  bool timedOut = false;
  std::array<char, 4096> chunk{};
  for (;;) {
    if (Now() - started > kTimeLimitSeconds) {
      timedOut = true;
      ::kill(pid, SIGKILL);
      break;
    }
    pollfd watch{master, POLLIN, 0};
    if (::poll(&watch, 1, 100) <= 0) continue;
    const ssize_t n = ::read(master, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    run.output.append(chunk.data(), static_cast<std::size_t>(n));
    AnswerCursorRequests(master, run.output, requestsFrom);
    TypeWhenAsked(master, run.output, steps, next, searchFrom);
  }
  Reap(pid, started, run);
  ::close(master);
  run.ok = !timedOut && next == steps.size();
  return run;
}

}  // namespace bench
