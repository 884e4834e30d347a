// The operating-system calls of the file services, in one table.
//
// Nothing else in the tree calls these functions of the system directly. Each
// wrapper counts its calls per operation, and a test can make the k-th call
// of one operation fail with a chosen errno, reaching every call the program
// makes, the exclusive creation of a lock file included.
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
  Attr,        // fchmod/fchown of a file (a replacement keeping its owner and mode)
  ReadLink,    // readlink (the program's own path)
  Xattr,       // the extended attributes of a file: list, get, set, remove
  Truncate,    // ftruncate (a file rewritten in place cut to its new length)
  Lock,        // flock of a temporary file: a live run's mark, and the sweep's test of it
  Count
};

const char* OpName(Op op);

// The k-th call (counted from 1 after the fault is set) of op fails with err;
// one fault at a time, and it fires once. A failing call does not reach the
// system: it only sets errno and returns the call's failure value.
void InjectFault(Op op, long k, int err);
// Removes the fault and the signal, forgets that the fault fired and sets
// every call count to 0.
void ClearFaults();
// True once the injected fault has made a call fail.
bool FaultFired();
// Calls of op since the last ClearFaults (or the start), failed ones included.
long CallCount(Op op);

// The k-th call (counted from 1 after it is set) of op first raises sig,
// then goes on as usual: a signal at an exact step of a file operation. One
// at a time, beside the fault above; it fires once.
void InjectSignal(Op op, long k, int sig);

// Pauses each file write by this many milliseconds (signal tests); 0 for none.
// A signal ends the pause early.
void SetWriteDelayMs(int ms);

// The wrappers below return what the system call returns and leave its errno;
// none of them retries on EINTR (the callers decide, most through RetryOnEintr
// of rtl/eintr_retry.h).

int Open(const char* path, int flags, mode_t mode = 0);
int OpenLockFile(const char* path, int flags, mode_t mode);  // counted as LockCreate
ssize_t Read(int fd, void* buf, std::size_t count);
ssize_t Write(int fd, const void* buf, std::size_t count);
ssize_t PRead(int fd, void* buf, std::size_t count, off_t offset);         // counted as Read
ssize_t PWrite(int fd, const void* buf, std::size_t count, off_t offset);  // counted as Write
int Ftruncate(int fd, off_t length);
int Fsync(int fd);
int Close(int fd);
int Rename(const char* from, const char* to);
int Unlink(const char* path);
int Lstat(const char* path, struct stat* st);  // counted as Search
int Stat(const char* path, struct stat* st);   // not counted
int Fstat(int fd, struct stat* st);            // not counted
int Fchmod(int fd, mode_t mode);               // counted as Attr
int Fchown(int fd, uid_t uid, gid_t gid);      // counted as Attr
DIR* OpenDir(const char* path);                // counted as Search
struct dirent* ReadDir(DIR* dir);              // counted as Search
int CloseDir(DIR* dir);                        // not counted
ssize_t ReadLink(const char* path, char* buf, std::size_t size);
char* RealPath(const char* path, char* resolved);  // resolved holds PATH_MAX; not counted
ssize_t FListXattr(int fd, char* list, std::size_t size);
ssize_t FGetXattr(int fd, const char* name, void* value, std::size_t size);
ssize_t LListXattr(const char* path, char* list, std::size_t size);                 // as Xattr
ssize_t LGetXattr(const char* path, const char* name, void* value, std::size_t size);  // as Xattr
int FSetXattr(int fd, const char* name, const void* value, std::size_t size);
int FRemoveXattr(int fd, const char* name);
int Flock(int fd, int operation);  // counted as Lock
int Dup(int fd);                   // not counted: a second descriptor that keeps a lock
int CloseDup(int fd);              // not counted: its close, which has nothing to report

}  // namespace rtl::sys
