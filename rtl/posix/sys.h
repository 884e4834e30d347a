// The POSIX calls of the file services, each counted under one operation of
// the fault seam (rtl/sys.h), where a test can make it fail with an errno.
//
// Nothing else in the tree calls these functions of the system directly. The
// console and the directory watch call the system themselves on this side,
// so Watch and Console stay at 0 here.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

#include "rtl/sys.h"

namespace rtl::sys {

// The wrappers below return what the system call returns and leave its errno;
// none of them retries on EINTR (the callers decide, most through RetryOnEintr
// of rtl/eintr_retry.h).

// Every call that takes a name gives the system the name relative to the
// held directory when the name lies in it (rtl/held_directory.h).
int Open(const char* path, int flags, mode_t mode = 0);
int OpenAt(int dir, const char* name, int flags, mode_t mode = 0);  // counted as Open
// An O_PATH descriptor of the entry, for a walk's look at it; counted as Search.
int OpenPathAt(int dir, const char* name, int flags);
ssize_t ReadLinkAt(int fd, const char* name, char* buf, std::size_t size);  // counted as Search
char* GetCwd(char* buf, std::size_t size);   // not counted
int Fchdir(int fd);                          // counted as Search: the held directory's last step
int OpenLockFile(const char* path, int flags, mode_t mode);  // counted as LockCreate
ssize_t Read(int fd, void* buf, std::size_t count);
ssize_t Write(int fd, const void* buf, std::size_t count);
ssize_t PRead(int fd, void* buf, std::size_t count, off_t offset);         // counted as Read
ssize_t PWrite(int fd, const void* buf, std::size_t count, off_t offset);  // counted as Write
int Ftruncate(int fd, off_t length);
int Fsync(int fd);
int FsyncDirectory(int fd);  // counted as DirFsync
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
int Flock(int fd, int operation);  // counted as Lock: a temporary file's mark, a lock queue's turn
int Dup(int fd);                   // not counted: a second descriptor that keeps a lock
int CloseDup(int fd);              // not counted: its close, which has nothing to report
int ClosePath(int fd);             // not counted: an O_PATH descriptor's close, which has nothing to report
// Not counted: a directory opened to flush it or to queue in it, whose
// close has nothing to report.
int CloseDirectory(int fd);

}  // namespace rtl::sys
