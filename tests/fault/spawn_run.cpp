/*
 * Starts a program with chosen standard streams, environment and working directory, and collects
 * its exit status and output. Start puts the input into a pipe and gives the child in-memory files
 * for its output, so a talkative child cannot block on a full pipe. Finish waits, kills the child
 * on a timeout, reads both files and releases the descriptors, so a Start needs one Finish after
 * it; Run joins the two.
 */
#include "tests/fault/spawn_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

// Declared outside the namespace so that it names the C library's variable.
extern char** environ;

namespace faulttool {
namespace {

std::vector<std::string> Environment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    // An entry without '=' counts as a name as a whole, since substr accepts npos as the length.
    // With "TZ=UTC" in extra, an inherited "TZ=CET" is dropped.
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const std::string& x : extra) replaced = replaced || x.substr(0, x.find('=')) == name;
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// The pointers lead into the strings' own buffers, so the vector must outlive them unchanged. The
// closing null ends the list for posix_spawn.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

std::string ReadAll(int fd) {
  std::string text;
  char buf[8192];
  off_t at = 0;
  for (;;) {
    // The child's descriptor is a duplicate that shares its file offset with this one, so after
    // the child's writes a plain read would start at the end. pread with its own offset starts at
    // 0.
    const ssize_t n = ::pread(fd, buf, sizeof buf, at);
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
    at += n;
  }
  return text;
}

// Standard input as a pipe already holding the whole input (the inputs are
// far below a pipe's capacity), its writing end closed.
int InputPipe(const std::string& input) {
  int fds[2];
  // Close-on-exec keeps the writing end out of the child, which would otherwise hold its own input
  // open and not see its end.
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  std::size_t done = 0;
  while (done < input.size()) {
    const ssize_t n = ::write(fds[1], input.data() + done, input.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fds[1]);
  return fds[0];
}

bool WaitExited(pid_t pid, int timeoutMs, int& status) {
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pidfd >= 0) {
    // A pidfd becomes readable when the process ends, which gives a wait with a time limit. On a
    // timeout the child is not reaped yet; that is left to Finish. Without a pidfd, waitpid waits
    // with no limit.
    pollfd p{pidfd, POLLIN, 0};
    const int ready = ::poll(&p, 1, timeoutMs);
    ::close(pidfd);
    if (ready == 0) return false;
  }
  return ::waitpid(pid, &status, 0) == pid;
}

}  // namespace

Started Start(const Command& command, const Streams& streams) {
  Started started;
  started.outFd = ::memfd_create("stdout", MFD_CLOEXEC);
  started.errFd = ::memfd_create("stderr", MFD_CLOEXEC);
  const int in = InputPipe(command.input);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (streams.inputClosed) {
    posix_spawn_file_actions_addclose(&actions, STDIN_FILENO);
  } else if (!streams.inputPath.empty()) {
    // File actions run in the order they are added, so this open precedes the chdir and a relative
    // inputPath refers to the caller's directory.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, streams.inputPath.c_str(), O_RDONLY, 0);
  } else {
    posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
  }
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
  // Without these flags the two signal sets have no effect. A signal ignored by the test runner
  // would stay ignored across the exec.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> argv{command.program};
  argv.insert(argv.end(), command.args.begin(), command.args.end());
  std::vector<std::string> env = Environment(command.env);
  std::vector<char*> argvPtrs = Pointers(argv);
  std::vector<char*> envPtrs = Pointers(env);
  pid_t pid = -1;
  if (posix_spawn(&pid, command.program.c_str(), &actions, &attr, argvPtrs.data(),
                  envPtrs.data()) == 0) {
    // Set only on success; Finish skips the wait when pid is not positive.
    started.pid = pid;
  }
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in);
  return started;
}

testsupport::RunResult Finish(Started& started, int timeoutMs) {
  testsupport::RunResult result;
  if (started.pid > 0) {
    int status = 0;
    if (!WaitExited(started.pid, timeoutMs, status)) {
      ::kill(started.pid, SIGKILL);
      ::waitpid(started.pid, &status, 0);
    }
    // A child killed on the timeout shows up as ended by SIGKILL, not as an exit code.
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  }
  result.out = ReadAll(started.outFd);
  result.err = ReadAll(started.errFd);
  ::close(started.outFd);
  ::close(started.errFd);
  started = Started{};
  return result;
}

testsupport::RunResult Run(const Command& command, int timeoutMs) {
  Started started = Start(command);
  return Finish(started, timeoutMs);
}

}  // namespace faulttool
