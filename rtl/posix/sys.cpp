#include "rtl/posix/sys.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <ctime>

namespace rtl::sys {
namespace {

constexpr std::size_t kOps = static_cast<std::size_t>(Op::Count);

std::array<long, kOps> calls{};

struct Fault {
  bool armed = false;
  Op op = Op::Open;
  long at = 0;  // the call count of op at which it fires
  int err = 0;
};
Fault fault;
bool fired = false;

struct SignalAt {
  bool armed = false;
  Op op = Op::Open;
  long at = 0;
  int sig = 0;
};
SignalAt signalAt;
int writeDelayMs = 0;

// Counts the call; true when it is the one that must fail, with errno set.
bool Fails(Op op) {
  const long n = ++calls[static_cast<std::size_t>(op)];
  if (signalAt.armed && signalAt.op == op && signalAt.at == n) {
    signalAt.armed = false;
    const int saved = errno;
    std::raise(signalAt.sig);
    errno = saved;
  }
  if (!fault.armed || fault.op != op || fault.at != n) return false;
  fault.armed = false;
  fired = true;
  errno = fault.err;
  return true;
}

void PauseBeforeWrite() {
  if (writeDelayMs <= 0) return;
  timespec pause{};
  pause.tv_sec = writeDelayMs / 1000;
  pause.tv_nsec = static_cast<long>(writeDelayMs % 1000) * 1000000L;
  const int saved = errno;
  nanosleep(&pause, nullptr);  // a signal ends it early, as it should
  errno = saved;
}

}  // namespace

const char* OpName(Op op) {
  switch (op) {
    case Op::Open: return "open";
    case Op::Read: return "read";
    case Op::Write: return "write";
    case Op::Fsync: return "fsync";
    case Op::Close: return "close";
    case Op::Rename: return "rename";
    case Op::Unlink: return "unlink";
    case Op::Search: return "search";
    case Op::LockCreate: return "lockcreate";
    case Op::Attr: return "attr";
    case Op::ReadLink: return "readlink";
    case Op::Xattr: return "xattr";
    case Op::Truncate: return "truncate";
    case Op::Lock: return "lock";
    case Op::Count: break;
  }
  return "?";
}

void InjectFault(Op op, long k, int err) {
  if (op == Op::Count || k < 1) return;
  fault.armed = true;
  fault.op = op;
  fault.at = calls[static_cast<std::size_t>(op)] + k;
  fault.err = err;
  fired = false;
}

void InjectSignal(Op op, long k, int sig) {
  if (op == Op::Count || k < 1) return;
  signalAt = SignalAt{true, op, calls[static_cast<std::size_t>(op)] + k, sig};
}

void ClearFaults() {
  fault = Fault{};
  signalAt = SignalAt{};
  fired = false;
  calls.fill(0);
}

bool FaultFired() { return fired; }

long CallCount(Op op) {
  if (op == Op::Count) return 0;
  return calls[static_cast<std::size_t>(op)];
}

void SetWriteDelayMs(int ms) { writeDelayMs = ms; }

int Open(const char* path, int flags, mode_t mode) {
  if (Fails(Op::Open)) return -1;
  return ::open(path, flags, mode);
}

int OpenLockFile(const char* path, int flags, mode_t mode) {
  if (Fails(Op::LockCreate)) return -1;
  return ::open(path, flags, mode);
}

ssize_t Read(int fd, void* buf, std::size_t count) {
  if (Fails(Op::Read)) return -1;
  return ::read(fd, buf, count);
}

ssize_t Write(int fd, const void* buf, std::size_t count) {
  if (Fails(Op::Write)) return -1;
  PauseBeforeWrite();
  return ::write(fd, buf, count);
}

ssize_t PRead(int fd, void* buf, std::size_t count, off_t offset) {
  if (Fails(Op::Read)) return -1;
  return ::pread(fd, buf, count, offset);
}

ssize_t PWrite(int fd, const void* buf, std::size_t count, off_t offset) {
  if (Fails(Op::Write)) return -1;
  PauseBeforeWrite();
  return ::pwrite(fd, buf, count, offset);
}

int Ftruncate(int fd, off_t length) {
  if (Fails(Op::Truncate)) return -1;
  return ::ftruncate(fd, length);
}

int Fsync(int fd) {
  if (Fails(Op::Fsync)) return -1;
  return ::fsync(fd);
}

int Close(int fd) {
  if (Fails(Op::Close)) {
    // The descriptor is released as a failing close on Linux releases it.
    const int err = errno;
    ::close(fd);
    errno = err;
    return -1;
  }
  return ::close(fd);
}

int Rename(const char* from, const char* to) {
  if (Fails(Op::Rename)) return -1;
  return ::rename(from, to);
}

int Unlink(const char* path) {
  if (Fails(Op::Unlink)) return -1;
  return ::unlink(path);
}

int Lstat(const char* path, struct stat* st) {
  if (Fails(Op::Search)) return -1;
  return ::lstat(path, st);
}

int Stat(const char* path, struct stat* st) { return ::stat(path, st); }
char* RealPath(const char* path, char* resolved) { return ::realpath(path, resolved); }

int Fstat(int fd, struct stat* st) { return ::fstat(fd, st); }

int Fchmod(int fd, mode_t mode) {
  if (Fails(Op::Attr)) return -1;
  return ::fchmod(fd, mode);
}

int Fchown(int fd, uid_t uid, gid_t gid) {
  if (Fails(Op::Attr)) return -1;
  return ::fchown(fd, uid, gid);
}

DIR* OpenDir(const char* path) {
  if (Fails(Op::Search)) return nullptr;
  return ::opendir(path);
}

struct dirent* ReadDir(DIR* dir) {
  if (Fails(Op::Search)) return nullptr;
  return ::readdir(dir);
}

int CloseDir(DIR* dir) { return ::closedir(dir); }

ssize_t ReadLink(const char* path, char* buf, std::size_t size) {
  if (Fails(Op::ReadLink)) return -1;
  return ::readlink(path, buf, size);
}

ssize_t FListXattr(int fd, char* list, std::size_t size) {
  if (Fails(Op::Xattr)) return -1;
  return ::flistxattr(fd, list, size);
}

ssize_t FGetXattr(int fd, const char* name, void* value, std::size_t size) {
  if (Fails(Op::Xattr)) return -1;
  return ::fgetxattr(fd, name, value, size);
}

ssize_t LListXattr(const char* path, char* list, std::size_t size) {
  if (Fails(Op::Xattr)) return -1;
  return ::llistxattr(path, list, size);
}

ssize_t LGetXattr(const char* path, const char* name, void* value, std::size_t size) {
  if (Fails(Op::Xattr)) return -1;
  return ::lgetxattr(path, name, value, size);
}

int FSetXattr(int fd, const char* name, const void* value, std::size_t size) {
  if (Fails(Op::Xattr)) return -1;
  return ::fsetxattr(fd, name, value, size, 0);
}

int FRemoveXattr(int fd, const char* name) {
  if (Fails(Op::Xattr)) return -1;
  return ::fremovexattr(fd, name);
}

int Flock(int fd, int operation) {
  if (Fails(Op::Lock)) return -1;
  return ::flock(fd, operation);
}

int Dup(int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); }

int CloseDup(int fd) { return ::close(fd); }

}  // namespace rtl::sys
