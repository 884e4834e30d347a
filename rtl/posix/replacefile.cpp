// Replacing a file on Linux: the new file goes through a temporary file
// that is given the earlier file's owner, group, mode and extended
// attributes (its ACL among them) before the rename; a hard-linked earlier
// file is replaced like any other, its other names keep the old contents.
//
// The earlier file is written in place where its name cannot be taken
// over: another user's file in a run that is not root's, attributes that
// cannot all be given to a new file, a name that is a mount point or on
// another file system. The new bytes then go over the old ones in one
// write at the close, with a Ctrl-Z after them where the old file is longer
// (readers stop at the first Ctrl-Z), the file is cut to their length and
// flushed, all with SIGTERM, SIGHUP and the other terminating signals held;
// a failed write, cut or flush puts the old bytes back and flushes them.
#include "rtl/replacefile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string_view>

#include "rtl/ctrlbreak.h"
#include "rtl/dospath.h"
#include "rtl/posix/doserror.h"
#include "rtl/posix/held_directory.h"
#include "rtl/posix/dosname.h"
#include "rtl/posix/owned_fd.h"
#include "rtl/posix/replacefile_steps.h"
#include "rtl/posix/root_walk.h"
#include "rtl/posix/sys.h"
#include "rtl/replacefile_system.h"

namespace rtl::dos {

// async-signal-safe; not one of the run's file operations
void RemoveFileNow(const char* path) { ::unlink(sys::OnDisk(path)); }

namespace {

bool InOurGroups(gid_t gid) {
  if (gid == ::getegid()) return true;
  gid_t groups[256];
  const int n = ::getgroups(256, groups);
  for (int i = 0; i < n; ++i) {
    if (groups[i] == gid) return true;
  }
  return false;
}

// Whether a new file could be given the earlier file's owner and group.
bool CanKeepOwner(const struct stat& st) {
  if (RunsAsRoot()) return true;
  return st.st_uid == ::geteuid() && InOurGroups(st.st_gid);
}

// The earlier file opened to be written over; nothing of it changes before
// the close. Read access too, to put its bytes back if the write fails.
DosCode OpenInPlace(Replacement& r) {
  DropTemp(r);
  const CName path(r.target);
  sys::OwnedFd earlier(
      sys::Open(path.text, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!earlier.IsOpen()) return DosErrorFromErrno(errno, Doing::Write, path.text);
  struct stat st {};
  if (sys::Fstat(earlier.get(), &st) != 0 || !S_ISREG(st.st_mode)) return kAccessDenied;
  r.handle = earlier.Release();
  return kOk;
}

// A directory the file system cannot flush (FUSE, network shares, some
// read-only mounts) has still taken the rename; only a real fault counts.
bool FlushUnsupported(int err) {
  return err == EINVAL || err == ENOTSUP || err == ENOSYS || err == EROFS;  // ENOTSUP is EOPNOTSUPP
}

DosCode FlushDirectoryOf(const char* path) {
  char dir[kTempPathMax];
  // A name with no directory part is in the current directory.
  const std::string_view d = DirectoryToOpen(path);
  std::snprintf(dir, sizeof dir, "%.*s", static_cast<int>(d.size()), d.data());
  const sys::DirectoryFd listing(sys::Open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!listing.IsOpen()) return DosErrorFromErrno(errno, Doing::Write, dir);
  if (sys::FsyncDirectory(listing.get()) != 0 && !FlushUnsupported(errno)) {
    return DosErrorFromErrno(errno, Doing::Write, dir);
  }
  return kOk;
}

DosCode Fail(Replacement& r, DosCode code) {
  AbandonReplace(r);
  return code;
}

// The new file gets the earlier file's owner, group, extended attributes
// and mode, or the earlier file is written in place.
DosCode BeginKeeping(Replacement& r, const struct stat& st) {
  DosCode code = kOk;
  if (CanKeepOwner(st)) {
    const CName path(r.target);
    code = CreateTemp(r, 0600);
    if (code.ok()) {
      SeenFile seen;
      code = KeepAttributes(path.text, st, r.handle, seen);
    }
  } else {
    code = kCannotKeep;
  }
  if (code == kCannotKeep) code = OpenInPlace(r);
  if (code.failed()) return Fail(r, code);
  r.earlierStands = true;
  r.earlierMode = st.st_mode & 07777;
  return kOk;
}

// A file this program creates is never read-only: it has at least the
// owner's write bit, whatever the umask took away.
DosCode BeginNew(Replacement& r) {
  if (const DosCode code = CreateTemp(r, 0666); code.failed()) return code;
  SeenFile seen;
  if (sys::Fstat(r.handle, &seen.st) != 0) return Fail(r, DosErrorFromErrno(errno, Doing::Write));
  seen.known = true;
  const DosCode code = KeepMode(r.handle, (seen.st.st_mode & 07777) | S_IWUSR, seen);
  // A file system that keeps no modes gives every file write access.
  return code == kCannotKeep || code.ok() ? kOk : Fail(r, code);
}

// Begins the replacement of the target, at which `found` tells whether an
// entry stands, `st` its lstat.
DosCode BeginAt(Replacement& r, bool found, const struct stat& st) {
  const std::string_view dir = DirectoryPart(r.target.view());
  if (found) {
    if (S_ISDIR(st.st_mode)) return kAccessDenied;
    // Replaced, not followed; but as root, another user's link at the name
    // is none of the earlier files a run takes over.
    if (S_ISLNK(st.st_mode) && !MayFollow(st)) RefuseLink(r.target.view(), st.st_uid);
    if (S_ISREG(st.st_mode)) {
      if (IsReadOnly(st)) return kAccessDenied;
      RemoveStaleTemporaryFiles(dir);
      return BeginKeeping(r, st);
    }
    // Anything else (a symbolic link above all) is replaced, never written through.
  }
  RemoveStaleTemporaryFiles(dir);
  return BeginNew(r);
}

// The rename could not take the name (a mount point, another file system):
// the earlier file is written in place.
bool NameCannotBeTaken(int err) { return err == EBUSY || err == EXDEV; }

DosCode OverwriteEarlier(Replacement& r) {
  HoldAgainstOtherWriters(r.handle);
  if (const DosCode allowed = CheckBeforeCommit(r); allowed.failed()) return Fail(r, allowed);
  const DosCode code = OverwriteInPlace(r.handle, r.written.data(), r.written.size());
  r.handle = kNoHandle;
  r.written.clear();
  return code;
}

// The temporary file could not take the name: the earlier file is written
// in place with everything written so far.
DosCode InPlaceAfterAll(Replacement& r) {
  if (const DosCode code = OpenInPlace(r); code.failed()) return Fail(r, code);
  return OverwriteEarlier(r);
}

}  // namespace

void TempNameRandom(unsigned char (&random)[kTempSuffixLength]) {
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    // Without the kernel's randomness the name is still unique enough for
    // O_EXCL to settle, only less unpredictable.
    const auto seed = static_cast<unsigned long>(::getpid()) ^
                      static_cast<unsigned long>(std::time(nullptr));
    for (std::size_t i = 0; i < sizeof random; ++i) {
      random[i] = static_cast<unsigned char>(seed >> (8 * (i % 8)));
    }
  }
}

DosCode OpenNewTemp(const char* path, std::uint32_t mode, Handle& out) {
  const int fd = sys::Open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           static_cast<mode_t>(mode));
  if (fd < 0) {
    if (errno == EEXIST) return kFileExists;
    // Creating the new file is a write, as for Create: an I/O fault is 160.
    return DosErrorFromErrno(errno, Doing::Write, path);
  }
  if (const DosCode marked = MarkAsLive(fd, path); marked.failed()) {
    sys::Close(fd);
    return marked;
  }
  out = fd;
  return kOk;
}

void CloseGivenUp(Handle h) { sys::Close(h); }

bool RemoveTemp(const char* path) { return sys::Unlink(path) == 0; }

DosCode BeginOnSystem(const String& name, Replacement& r) {
  CheckBreakInFileOp();
  Entry entry;
  if (LookUp(name, entry).ok()) {
    r.target = entry.name;
    return BeginAt(r, entry.found, entry.st);
  }
  // A look-up that failed leaves the name as given, looked at once more.
  r.target = name;
  const CName target(r.target);
  struct stat st {};
  const bool found = sys::Lstat(target.text, &st) == 0;
  if (!found && errno != ENOENT) return DosErrorFromErrno(errno, Doing::Open, target.text);
  return BeginAt(r, found, st);
}

DosCode WriteOnSystem(Replacement& r, const void* buf, std::size_t count) {
  if (r.earlierStands) {
    const auto* bytes = static_cast<const unsigned char*>(buf);
    r.written.insert(r.written.end(), bytes, bytes + count);
  }
  if (StateOf(r) == ReplaceState::ToTemp) return Write(r.handle, buf, count);
  CheckBreakInFileOp();
  return kOk;
}

DosCode CommitOnSystem(Replacement& r) {
  if (StateOf(r) == ReplaceState::InPlace) return OverwriteEarlier(r);
  if (sys::Fsync(r.handle) != 0) return Fail(r, DosErrorFromErrno(errno, Doing::Write));
  // A write by a user other than root has cleared any set-id bit; without
  // one, the mode the file was given at the start still stands.
  SeenFile unseen;
  const auto mode = static_cast<mode_t>(r.earlierMode);
  const bool setId = (mode & (S_ISUID | S_ISGID)) != 0;
  if (const DosCode kept = r.earlierStands && setId ? KeepMode(r.handle, mode, unseen) : kKeptAll;
      kept.failed()) {
    if (kept != kCannotKeep) return Fail(r, kept);
    return InPlaceAfterAll(r);
  }
  const LiveMarkKept mark(r.handle);
  if (sys::Close(r.handle) != 0) {
    r.handle = kNoHandle;
    return Fail(r, DosErrorFromErrno(errno, Doing::Close));
  }
  r.handle = kNoHandle;
  if (const DosCode allowed = CheckBeforeCommit(r); allowed.failed()) return Fail(r, allowed);
  const CName target(r.target);
  if (sys::Rename(r.temp, target.text) != 0) {
    const int err = errno;
    if (!r.earlierStands || !NameCannotBeTaken(err)) {
      return Fail(r, DosErrorFromErrno(err, Doing::Write, target.text));
    }
    return InPlaceAfterAll(r);
  }
  TempTookName(r);
  r.written.clear();
  return FlushDirectoryOf(target.text);
}

}  // namespace rtl::dos
