#include "bench/child_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>

namespace bench {
namespace {

// A run that takes longer than this has hung on a prompt it never saw.
constexpr double kTimeLimitSeconds = 30.0;

double Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double Seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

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
  run.peakKiB = usage.ru_maxrss;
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

}  // namespace

std::vector<TypedStep> ConversionAnswers() { return {{"here:", "sysop\r"}, {"PAUSE", " "}}; }

ChildRun RunPiped(const std::vector<std::string>& argv, const std::string& dir,
                  const std::string& input) {
  ChildRun run;
  std::array<int, 2> keys{};
  if (::pipe(keys.data()) != 0) return run;
  WriteAll(keys[1], input);  // a few bytes: the pipe holds them before the start
  ::close(keys[1]);
  const double started = Now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(keys[0], 0);
    ::dup2(null, 1);
    Exec(argv, dir);
  }
  ::close(keys[0]);
  if (pid < 0) return run;
  Reap(pid, started, run);
  run.ok = true;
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
    TypeWhenAsked(master, run.output, steps, next, searchFrom);
  }
  Reap(pid, started, run);
  ::close(master);
  run.ok = !timedOut && next == steps.size();
  return run;
}

}  // namespace bench
