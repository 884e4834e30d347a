#include "tests/support/child_state.h"

#include <sys/syscall.h>
#include <sys/wait.h>

#include <filesystem>
#include <span>
#include <string>
#include <system_error>

#include "tests/support/scratch_dir.h"

namespace testsupport {

namespace {

std::string ProcFile(pid_t pid, const char* name) {
  return FileContents("/proc/" + std::to_string(pid) + "/" + name);
}

// "pid (name) S ...": the state follows the name's closing parenthesis.
char StateOf(pid_t pid) {
  const std::string stat = ProcFile(pid, "stat");
  const auto close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
}

// The calls a run waits in for room to write: write itself, and the polls,
// as the kernel numbers them for this machine's programs.
const long kOutputWaits[] = {
    SYS_write,
    SYS_ppoll,
#ifdef SYS_poll
    SYS_poll,
#endif
#ifdef SYS_ppoll_time64
    SYS_ppoll_time64,
#endif
};
// Where qemu-user runs the program (a cross build's tests), the call is the
// emulator's own on this x86-64 build machine: write, poll, ppoll.
const long kEmulatorOutputWaits[] = {1, 7, 271};

}  // namespace

bool StillRunning(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == 0;
}

bool StuckOnOutput(pid_t pid) {
  // Asleep, not merely held up by the scheduler inside a write that goes on.
  if (StateOf(pid) != 'S') return false;
  const std::string syscall = ProcFile(pid, "syscall");
  const std::string number = syscall.substr(0, syscall.find(' '));
  std::error_code ignored;
  const std::string exe =
      std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ignored).filename();
  const bool emulated = exe.rfind("qemu-", 0) == 0;
  for (const long call : emulated ? std::span<const long>(kEmulatorOutputWaits)
                                  : std::span<const long>(kOutputWaits)) {
    if (number == std::to_string(call)) return true;
  }
  return false;
}

bool WatchingALock(pid_t pid) {
  std::error_code ignored;
  for (const auto& fd :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ignored)) {
    if (std::filesystem::read_symlink(fd.path(), ignored).string() == "anon_inode:inotify") {
      return true;
    }
  }
  return false;
}

bool Stopped(pid_t pid) { return StateOf(pid) == 'T'; }

}  // namespace testsupport
