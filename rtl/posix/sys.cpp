/*
 * Wraps the file system calls so that a chosen one can be made to fail on demand. Most wrappers
 * first ask Fails about their operation; when a fault strikes they return the call's own failure
 * value with errno set and, except in Close, never reach the system. Otherwise the call goes
 * through once, in most cases with its path first translated by OnDisk or OnDiskAt. The two
 * writing calls also pause before they touch the file, by a delay that can be configured.
 */
#include "rtl/posix/sys.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <ctime>

#include "rtl/posix/held_directory.h"
#include "rtl/sys_system.h"

namespace rtl::sys {
namespace {

// Counts the call; true when it is the one that must fail, with errno set.
bool Fails(Op op) {
  int err = 0;
  if (!FaultStrikes(op, err)) return false;
  errno = err;
  return true;
}

// Splits the delay because tv_nsec must stay below one second: 1500 ms becomes 1 s and 500000000
// ns. Zero or a negative delay returns at once.
void PauseBeforeWrite() {
  const int ms = WriteDelayMs();
  if (ms <= 0) return;
  timespec pause{};
  pause.tv_sec = ms / 1000;
  pause.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
  // An interrupted nanosleep sets errno to EINTR, which would otherwise still be there after a
  // write that succeeds.
  const int saved = errno;
  nanosleep(&pause, nullptr);  // a signal ends it early, as it should
  errno = saved;
}

}  // namespace

int Open(const char* path, int flags, mode_t mode) {
  if (Fails(Op::Open)) return -1;
  return ::open(OnDisk(path), flags, mode);
}

int OpenAt(int dir, const char* name, int flags, mode_t mode) {
  if (Fails(Op::Open)) return -1;
  return ::openat(dir, OnDiskAt(dir, name), flags, mode);
}

// O_CLOEXEC is added here, while Open and OpenAt leave it to the caller's flags.
int OpenPathAt(int dir, const char* name, int flags) {
  if (Fails(Op::Search)) return -1;
  return ::openat(dir, OnDiskAt(dir, name), O_PATH | O_CLOEXEC | flags);
}

ssize_t ReadLinkAt(int fd, const char* name, char* buf, std::size_t size) {
  if (Fails(Op::Search)) return -1;
  return ::readlinkat(fd, name, buf, size);
}

char* GetCwd(char* buf, std::size_t size) { return ::getcwd(buf, size); }

int Fchdir(int fd) {
  if (Fails(Op::Search)) return -1;
  return ::fchdir(fd);
}

// Has its own operation so that creating a lock file can fail while ordinary opens go on working.
int OpenLockFile(const char* path, int flags, mode_t mode) {
  if (Fails(Op::LockCreate)) return -1;
  return ::open(OnDisk(path), flags, mode);
}

ssize_t Read(int fd, void* buf, std::size_t count) {
  if (Fails(Op::Read)) return -1;
  return ::read(fd, buf, count);
}

// The fault is asked first, so an injected failure comes back without the delay. A short count is
// handed back as it is; the caller writes the rest.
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

int FsyncDirectory(int fd) {
  if (Fails(Op::DirFsync)) return -1;
  return ::fsync(fd);
}

// The descriptor is gone even when this returns -1, so a caller must not close it again: the
// number may already belong to another file.
int Close(int fd) {
  if (Fails(Op::Close)) {
    // The descriptor is released as a failing close on Linux releases it.
    const int err = errno;
    ::close(fd);
    // The real close may have changed errno, so the injected error is put back.
    errno = err;
    return -1;
  }
  return ::close(fd);
}

// Both translated names are in use at once, so OnDisk must not return one shared buffer for the
// two.
int Rename(const char* from, const char* to) {
  if (Fails(Op::Rename)) return -1;
  return ::rename(OnDisk(from), OnDisk(to));
}

int Unlink(const char* path) {
  if (Fails(Op::Unlink)) return -1;
  return ::unlink(OnDisk(path));
}

int Lstat(const char* path, struct stat* st) {
  if (Fails(Op::Search)) return -1;
  return ::lstat(OnDisk(path), st);
}

int Stat(const char* path, struct stat* st) { return ::stat(OnDisk(path), st); }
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
  return ::opendir(OnDisk(path));
}

// Null means the end of the directory as well as a failure; a caller tells them apart by clearing
// errno before the call.
struct dirent* ReadDir(DIR* dir) {
  if (Fails(Op::Search)) return nullptr;
  return ::readdir(dir);
}

int CloseDir(DIR* dir) { return ::closedir(dir); }

// The bytes in buf get no terminating null; the result is their count, and one equal to size may
// mean a cut-off target.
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
  return ::llistxattr(OnDisk(path), list, size);
}

ssize_t LGetXattr(const char* path, const char* name, void* value, std::size_t size) {
  if (Fails(Op::Xattr)) return -1;
  return ::lgetxattr(OnDisk(path), name, value, size);
}

// The flags of 0 create the attribute or replace an existing one.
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

// The copy shares the open file description, so a flock lock lasts until both descriptors are
// closed or one of them unlocks it.
int Dup(int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); }

// This close and the two after it bypass Fails, so they neither use up nor meet a fault meant for
// Close.
int CloseDup(int fd) { return ::close(fd); }

int ClosePath(int fd) { return ::close(fd); }

int CloseDirectory(int fd) { return ::close(fd); }

}  // namespace rtl::sys
