#include "tests/support/spawn_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <stdexcept>

extern char** environ;

namespace testsupport {
namespace {

// Closing the writing end is what gives the program its end of input. Setting -1 makes a repeated
// call harmless, which matters because several paths end here.
void CloseInput(Started& started) {
  if (started.inFd >= 0) ::close(started.inFd);
  started.inFd = -1;
  started.inputLeft.clear();
}

void FeedInput(Started& started);

// The child writes through a duplicate of this descriptor and so shares its file offset, which
// then stands at the end of the output. pread with its own offset reads from the start regardless.
std::string ReadAll(int fd) {
  std::string text;
  char buf[8192];
  off_t at = 0;
  for (;;) {
    const ssize_t n = ::pread(fd, buf, sizeof buf, at);
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
    at += n;
  }
  return text;
}

// Standard input as a pipe holding as much of the input as it takes at once;
// the writing end stays with `started` while input is left, and is closed
// otherwise.
int InputPipe(const std::string& input, Started& started) {
  int fds[2];
  // Close-on-exec from the moment of creation: another thread may spawn at the same time, and a
  // child that inherited the writing end would keep this program from seeing end of input.
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
  started.inFd = fds[1];
  started.inputLeft = input;
  // The reading end is still open here, so this first write cannot meet a broken pipe. Input
  // larger than the pipe holds stops at EAGAIN instead of blocking, as the writing end is
  // non-blocking.
  FeedInput(started);
  return fds[0];
}

// Writes what the pipe takes now. A program that has gone, or closed its
// input, ends the feeding: the write's EPIPE does, with the SIGPIPE it raises
// for this thread taken back instead of ending the test.
void FeedInput(Started& started) {
  sigset_t pipeSignal;
  sigset_t previous;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
  while (!started.inputLeft.empty()) {
    const ssize_t n = ::write(started.inFd, started.inputLeft.data(), started.inputLeft.size());
    if (n > 0) {
      started.inputLeft.erase(0, static_cast<std::size_t>(n));
      continue;
    }
    // A full pipe keeps the rest for the next call; a failure such as EPIPE drops it, which leads
    // to the close at the end.
    if (n < 0 && errno == EAGAIN) break;
    started.inputLeft.clear();
  }
  // A zero timeout polls without waiting. The pending SIGPIPE has to be consumed before the old
  // mask returns, or it would be delivered at that moment.
  const timespec now{0, 0};
  while (sigtimedwait(&pipeSignal, nullptr, &now) == SIGPIPE) {
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (started.inputLeft.empty()) CloseInput(started);
}

// Feeds the rest of the input until the program ends or timeoutMs passes;
// false when the time ran out.
bool FeedUntilExit(Started& started, int pidfd, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd fds[2] = {{pidfd, POLLIN, 0}, {started.inFd, POLLOUT, 0}};
    // Once the input is closed, only the process is watched; the second entry would hold
    // descriptor -1.
    const nfds_t count = started.inFd >= 0 ? 2 : 1;
    const int ready = ::poll(fds, count, static_cast<int>(left.count()));
    // An interrupted poll leaves revents at zero, so the loop goes round again with the time that
    // is left.
    if (ready < 0 && errno != EINTR) return false;
    if (fds[0].revents != 0) return true;
    if (count == 2 && fds[1].revents != 0) FeedInput(started);
  }
}

bool WaitExited(Started& started, int timeoutMs, int& status) {
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, started.pid, 0));
  if (pidfd >= 0) {
    // The pidfd turns readable when the process ends, which lets one poll watch both the exit and
    // the pipe. It does not reap the child; waitpid below does.
    const bool exited = FeedUntilExit(started, pidfd, timeoutMs);
    ::close(pidfd);
    if (!exited) return false;
  }
  CloseInput(started);
  return ::waitpid(started.pid, &status, 0) == started.pid;
}

}  // namespace

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  // In order, so a later change of a name wins over an earlier one.
  for (const std::string& change : changes) {
    // Both "PATH=/x" and a bare "PATH" give "PATH=". The equals sign keeps an entry such as
    // "PATHEXT=..." from matching.
    const std::string name = change.substr(0, change.find('=')) + "=";
    std::erase_if(env, [&name](const std::string& entry) { return entry.starts_with(name); });
    if (change.find('=') != std::string::npos) env.push_back(change);
  }
  return env;
}

std::string ProgramOnPath(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string_view dirs = path != nullptr ? path : "/usr/bin:/bin";
  while (!dirs.empty()) {
    const std::size_t colon = dirs.find(':');
    // An empty element stands for the current directory: ":/bin" tries "./name" first, then
    // "/bin/name".
    const std::string_view dir = dirs.substr(0, colon);
    const std::string candidate = std::string(dir.empty() ? "." : dir) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  return name;
}

// The pointers lead into the caller's strings, so the vector must outlive them and stay unchanged
// until the exec.
std::vector<char*> ExecPointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

Started Start(const Command& command, const Streams& streams) {
  Started started;
  // Memory files take output without a reader, so a talkative program does not block while the
  // test is only feeding it.
  started.outFd = ::memfd_create("stdout", MFD_CLOEXEC);
  started.errFd = ::memfd_create("stderr", MFD_CLOEXEC);
  const int in = InputPipe(command.input, started);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (streams.inputClosed) {
    posix_spawn_file_actions_addclose(&actions, STDIN_FILENO);
  } else if (!streams.inputPath.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, streams.inputPath.c_str(), O_RDONLY, 0);
  } else {
    posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
  }
  // Nothing will read the pipe in these cases, so its writing end goes now and Finish has nothing
  // to feed.
  if (streams.inputClosed || !streams.inputPath.empty()) CloseInput(started);
  if (streams.outputClosed) {
    posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_adddup2(
        &actions, streams.outputFd >= 0 ? streams.outputFd : started.outFd, STDOUT_FILENO);
  }
  posix_spawn_file_actions_adddup2(&actions, started.errFd, STDERR_FILENO);
  // Only the three standard descriptors: whatever the test runner left open
  // would count against a descriptor limit the case sets.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  // File actions run in the order added, so a relative inputPath is opened before the change of
  // directory and refers to the test's own.
  if (!command.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, command.cwd.c_str());
  // The program's own handling of signals must not inherit the test's.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> argv{command.program};
  argv.insert(argv.end(), command.args.begin(), command.args.end());
  std::vector<std::string> env = EnvironmentWith(command.env);
  std::vector<char*> argvPtrs = ExecPointers(argv);
  std::vector<char*> envPtrs = ExecPointers(env);
  pid_t pid = -1;
  if (posix_spawn(&pid, command.program.c_str(), &actions, &attr, argvPtrs.data(),
                  envPtrs.data()) == 0) {
    started.pid = pid;
  } else {
    // The pid stays -1; Finish then skips the wait and reports exitCode -1 with empty output.
    CloseInput(started);
  }
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in);
  return started;
}

namespace {

// qemu-user, which runs the programs of a cross build here, says on
// standard error that a signal ended the program it ran; that last line is
// the emulator's, not the program's.
void DropEmulatorSignalLine(std::string& err) {
  constexpr std::string_view kLine = "qemu: uncaught target signal ";
  const std::size_t at = err.rfind(kLine);
  if (at == std::string::npos || (at > 0 && err[at - 1] != '\n')) return;
  const std::size_t end = err.find('\n', at);
  if (end == std::string::npos || end + 1 == err.size()) err.erase(at);
}

}  // namespace

RunResult Finish(Started& started, int timeoutMs) {
  RunResult result;
  if (started.pid > 0) {
    int status = 0;
    if (!WaitExited(started, timeoutMs, status)) {
      CloseInput(started);
      ::kill(started.pid, SIGKILL);
      ::waitpid(started.pid, &status, 0);
    }
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  }
  result.out = ReadAll(started.outFd);
  result.err = ReadAll(started.errFd);
  if (result.signal != 0) DropEmulatorSignalLine(result.err);
  ::close(started.outFd);
  ::close(started.errFd);
  CloseInput(started);
  started = Started{};
  return result;
}

RunResult Run(const Command& command, int timeoutMs) {
  Started started = Start(command);
  return Finish(started, timeoutMs);
}

}  // namespace testsupport
