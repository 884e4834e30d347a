#include "rtl/replacefile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>

#include "rtl/ctrlbreak.h"
#include "rtl/dospath.h"
#include "rtl/exitseq.h"
#include "rtl/posix/doserror.h"
#include "rtl/posix/dosname.h"
#include "rtl/posix/owned_fd.h"
#include "rtl/posix/replacefile_steps.h"
#include "rtl/replacefile_system.h"
#include "rtl/posix/sys.h"

namespace rtl::dos {

// async-signal-safe; not one of the run's file operations
void RemoveFileNow(const char* path) { ::unlink(path); }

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
  if (::geteuid() == 0) return true;
  return st.st_uid == ::geteuid() && InOurGroups(st.st_gid);
}

void RandomBytes(unsigned char (&random)[kTempSuffixLength]) {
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

DosCode CreateTemp(Replacement& r, mode_t mode) {
  const std::string_view dir = DirectoryPart(r.target.view());
  WatchForTemp();
  for (int attempt = 0; attempt < 16; ++attempt) {
    unsigned char random[kTempSuffixLength];
    RandomBytes(random);
    if (!FormatTempName(dir, random, r.temp, sizeof r.temp)) return kPathNotFound;
    // The temporary file never stands on disk unknown to the exit sequence.
    const TerminationHeld held;
    const int fd = sys::Open(r.temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) {
      r.handle = fd;
      TrackTemp(r.temp);
      return kOk;
    }
    const int err = errno;
    if (err != EEXIST) {
      // Creating the new file is a write, as for Create: an I/O fault is 160.
      const DosCode code = DosErrorFromErrno(err, Doing::Write, r.temp);
      r.temp[0] = '\0';
      return code;
    }
  }
  r.temp[0] = '\0';
  return kAccessDenied;
}

// Closes and removes the temporary file, if there is one.
void DropTemp(Replacement& r) {
  if (r.handle != kNoHandle) {
    sys::Close(r.handle);
    r.handle = kNoHandle;
  }
  if (r.temp[0] != '\0') {
    // If the removal fails the exit sequence tries once more.
    if (sys::Unlink(r.temp) == 0) ForgetTemp();
    r.temp[0] = '\0';
  }
}

// The earlier file opened to be written over; nothing of it changes before
// the close. Read access too, to put its bytes back if the write fails.
DosCode OpenInPlace(Replacement& r) {
  DropTemp(r);
  r.inPlace = true;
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
  const sys::OwnedFd listing(sys::Open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!listing.IsOpen()) return DosErrorFromErrno(errno, Doing::Write, dir);
  if (sys::Fsync(listing.get()) != 0 && !FlushUnsupported(errno)) {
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
  if (!CanKeepOwner(st)) return OpenInPlace(r);
  const CName path(r.target);
  DosCode code = CreateTemp(r, 0600);
  if (code.ok()) code = KeepAttributes(path.text, st, r.handle);
  if (code == kCannotKeep) return OpenInPlace(r);
  if (code.failed()) return Fail(r, code);
  r.mode = st.st_mode & 07777;
  return kOk;
}

// A file this program creates is never read-only: it has at least the
// owner's write bit, whatever the umask took away.
DosCode BeginNew(Replacement& r) {
  if (const DosCode code = CreateTemp(r, 0666); code.failed()) return code;
  struct stat st {};
  if (sys::Fstat(r.handle, &st) != 0) return Fail(r, DosErrorFromErrno(errno, Doing::Write));
  const DosCode code = KeepMode(r.handle, (st.st_mode & 07777) | S_IWUSR);
  // A file system that keeps no modes gives every file write access.
  return code == kCannotKeep || code.ok() ? kOk : Fail(r, code);
}

// The rename could not take the name (a mount point, another file system):
// the earlier file is written in place.
bool NameCannotBeTaken(int err) { return err == EBUSY || err == EXDEV; }

DosCode OverwriteEarlier(Replacement& r) {
  const DosCode code = OverwriteInPlace(r.handle, r.content.data(), r.content.size());
  r.handle = kNoHandle;
  return code;
}

}  // namespace

DosCode BeginReplace(const String& name, Replacement& r) {
  r = Replacement{};
  r.target = ResolveName(name);
  const CName target(r.target);
  struct stat st {};
  if (sys::Lstat(target.text, &st) == 0) {
    if (S_ISDIR(st.st_mode)) return kAccessDenied;
    if (S_ISREG(st.st_mode)) {
      if (IsReadOnly(st)) return kAccessDenied;
      RemoveStaleTemporaryFiles(DirectoryPart(target.text));
      r.earlier = true;
      return BeginKeeping(r, st);
    }
    // Anything else (a symbolic link above all) is replaced, never written through.
  } else if (errno != ENOENT) {
    return DosErrorFromErrno(errno, Doing::Open, target.text);
  }
  RemoveStaleTemporaryFiles(DirectoryPart(target.text));
  return BeginNew(r);
}

DosCode WriteReplacement(Replacement& r, const void* buf, std::size_t count) {
  if (StateOf(r) == ReplaceState::Idle) return kFileNotOpen;
  const auto* bytes = static_cast<const unsigned char*>(buf);
  r.content.insert(r.content.end(), bytes, bytes + count);
  if (!r.inPlace) return Write(r.handle, buf, count);
  CheckBreakInFileOp();
  return kOk;
}

DosCode CommitReplace(Replacement& r) {
  if (StateOf(r) == ReplaceState::Idle) return kFileNotOpen;
  if (r.inPlace) return OverwriteEarlier(r);
  if (sys::Fsync(r.handle) != 0) return Fail(r, DosErrorFromErrno(errno, Doing::Write));
  // A write by a user other than root has cleared any set-id bit.
  if (const DosCode kept = r.earlier ? KeepMode(r.handle, r.mode) : kKeptAll; kept.failed()) {
    if (kept != kCannotKeep) return Fail(r, kept);
    if (const DosCode code = OpenInPlace(r); code.failed()) return Fail(r, code);
    return OverwriteEarlier(r);
  }
  if (sys::Close(r.handle) != 0) {
    r.handle = kNoHandle;
    return Fail(r, DosErrorFromErrno(errno, Doing::Close));
  }
  r.handle = kNoHandle;
  const CName target(r.target);
  if (sys::Rename(r.temp, target.text) != 0) {
    const int err = errno;
    if (!r.earlier || !NameCannotBeTaken(err)) {
      return Fail(r, DosErrorFromErrno(err, Doing::Write, target.text));
    }
    if (const DosCode code = OpenInPlace(r); code.failed()) return Fail(r, code);
    return OverwriteEarlier(r);
  }
  ForgetTemp();
  r.temp[0] = '\0';
  return FlushDirectoryOf(target.text);
}

void AbandonReplace(Replacement& r) { DropTemp(r); }

}  // namespace rtl::dos
