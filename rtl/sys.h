// The operating-system calls of the file services, in one table.
//
// Nothing else in the tree calls these functions of the system directly. Each
// wrapper counts its calls per operation, and a test can make the k-th call
// of one operation fail with a chosen errno, reaching every call the program
// makes (openat, mkstemp-style creation, renameat included).
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace rtl::sys {

enum class Op : int {
  Open,        // open/openat of a file for reading or writing
  Read,
  Write,
  Fsync,       // fsync of a file or of a directory
  Close,
  Rename,
  Unlink,
  Search,      // directory search: opendir/readdir and the lstat behind it
  LockCreate,  // the exclusive creation of a lock file
  Count
};

const char* OpName(Op op);

// The k-th call (counted from 1 after the fault is set) of op fails with err.
void InjectFault(Op op, long k, int err);
void ClearFaults();
// True once the injected fault has made a call fail.
bool FaultFired();
long CallCount(Op op);

// Pauses each file write by this many milliseconds (signal tests).
void SetWriteDelayMs(int ms);

int Open(const char* path, int flags, mode_t mode = 0);
int OpenAt(int dirfd, const char* path, int flags, mode_t mode = 0);
int OpenLockFile(const char* path, int flags, mode_t mode);  // counted as LockCreate
ssize_t Read(int fd, void* buf, std::size_t count);
ssize_t Write(int fd, const void* buf, std::size_t count);
int Fsync(int fd);
int Close(int fd);
int Rename(const char* from, const char* to);
int RenameAt(int fromdir, const char* from, int todir, const char* to);
int Unlink(const char* path);
int Lstat(const char* path, struct stat* st);  // counted as Search
int Stat(const char* path, struct stat* st);   // not counted
int Fstat(int fd, struct stat* st);            // not counted
int Fchmod(int fd, mode_t mode);
int Fchown(int fd, uid_t uid, gid_t gid);
DIR* OpenDir(const char* path);                // counted as Search
struct dirent* ReadDir(DIR* dir);
int CloseDir(DIR* dir);

}  // namespace rtl::sys
