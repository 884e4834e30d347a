#include "rtl/dosfile.h"

#include <dirent.h>
#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "rtl/ctrlbreak.h"
#include "rtl/dospath.h"
#include "rtl/dospattern.h"
#include "rtl/posix/dir_listing.h"
#include "rtl/posix/doserror.h"
#include "rtl/posix/dosname.h"
#include "rtl/posix/eintr_retry.h"
#include "rtl/posix/owned_fd.h"
#include "rtl/posix/root_walk.h"
#include "rtl/posix/sys.h"

namespace rtl::dos {
namespace {

DosCode Fail(Doing doing, const char* path) { return DosErrorFromErrno(errno, doing, path); }

// Opens the resolved name; a signal that interrupts the open is a Ctrl-C
// check and a retry.
int OpenRetrying(const char* path, int flags, mode_t mode, bool lockFile) {
  return RetryOnEintr(
      [&] { return lockFile ? sys::OpenLockFile(path, flags, mode) : sys::Open(path, flags, mode); },
      CheckBreakInFileOp);
}

// Opens the entry a look-up found at path; as root through no link another
// user owns (one at the entry itself ends the run), and a link put there
// after the look-up is judged as one.
int OpenEntry(const Entry& entry, const char* path, int flags, mode_t mode, bool lockFile) {
  if (!RunsAsRoot()) return OpenRetrying(path, flags, mode, lockFile);
  const auto throughRootsLinks = [&] {
    return RetryOnEintr([&] { return OpenThroughRootsLinks(path, flags, mode); },
                        CheckBreakInFileOp);
  };
  if (entry.found && S_ISLNK(entry.st.st_mode)) {
    if (!MayFollow(entry.st)) RefuseLink(entry.name.view(), entry.st.st_uid);
    return throughRootsLinks();
  }
  const int fd = OpenRetrying(path, flags | O_NOFOLLOW, mode, lockFile);
  if (fd < 0 && errno == ELOOP && (flags & O_NOFOLLOW) == 0) return throughRootsLinks();
  return fd;
}

// The attribute byte DOS would show for an entry.
std::uint8_t AttrOf(std::string_view own, const char* path, const struct stat& lst) {
  struct stat st = lst;
  if (S_ISLNK(lst.st_mode) && MayFollow(lst)) {
    struct stat target {};
    if (sys::Stat(path, &target) == 0) st = target;
  }
  std::uint8_t attr = 0;
  if (S_ISDIR(st.st_mode)) attr |= kAttrDirectory;
  if (IsReadOnly(st)) attr |= kAttrReadOnly;
  if (!own.empty() && own.front() == '.') attr |= kAttrHidden;
  return attr;
}

// Hidden, system and directory entries are found only when asked for;
// read-only and archive never keep an entry out.
bool AttrWanted(std::uint8_t attr, std::uint8_t mask) {
  constexpr std::uint8_t kSpecial = kAttrHidden | kAttrSystem | kAttrDirectory | kAttrVolumeId;
  return (attr & kSpecial & ~mask) == 0;
}

bool IsRegular(const struct stat& st) { return S_ISREG(st.st_mode); }

// Nothing stands at the name: 2, or 3 where its directory is missing, which
// a look-up that has just listed that directory has answered already.
DosCode Absent(const Entry& entry, Doing doing, const char* path) {
  if (entry.directoryOpened) return kFileNotFound;
  return DosErrorFromErrno(ENOENT, doing, path);
}

// False only when the entry, a link followed, is something other than a
// regular file; nothing at the name is left to the open to report.
bool IsRegularAsSeen(const Entry& entry, const char* path) {
  if (entry.found && !S_ISLNK(entry.st.st_mode)) return IsRegular(entry.st);
  if (entry.found && !MayFollow(entry.st)) return true;  // judged by the open, which refuses it
  struct stat st {};
  return sys::Stat(path, &st) != 0 || IsRegular(st);
}
bool IsWritableKind(const struct stat& st) { return S_ISREG(st.st_mode) || S_ISCHR(st.st_mode); }

// What was opened must still be of the kind looked at before the open (an
// entry can change in between): otherwise it is closed again and refused.
DosCode KeepIfItIs(int fd, bool (*kind)(const struct stat&), Handle& out) {
  sys::OwnedFd opened(fd);
  struct stat st {};
  if (sys::Fstat(fd, &st) != 0 || !kind(st)) return kAccessDenied;
  out = opened.Release();
  return kOk;
}

// The owner's write bit on a file just created, unless the file system
// keeps no modes; on a failure the file is removed again.
DosCode GiveOwnerWrite(int fd, const char* path) {
  struct stat st {};
  if (sys::Fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) != 0) return kOk;
  if (sys::Fchmod(fd, (st.st_mode & 07777) | S_IWUSR) == 0 || RefusedAsKeptByNone(errno)) {
    return kOk;
  }
  const DosCode code = Fail(Doing::Write, path);
  sys::Close(fd);
  sys::Unlink(path);
  return code;
}

}  // namespace

String ResolveName(const String& name) {
  CheckBreakInFileOp();
  Entry entry;
  LookUp(name, entry);
  return entry.name;
}

DosCode OpenRead(const String& name, Handle& out, String* own) {
  out = kNoHandle;
  CheckBreakInFileOp();
  Entry entry;
  if (const DosCode code = LookUp(name, entry); code.failed()) return code;
  if (own != nullptr) *own = entry.name;
  const CName path(entry.name);
  // Look before opening, so that a device is never opened at all; O_NONBLOCK
  // and the fstat below close the gap to a FIFO planted in between. The
  // look-up has seen what stands there unless it is a link (or nothing).
  if (!IsRegularAsSeen(entry, path.text)) return kAccessDenied;
  const int fd = OpenEntry(entry, path.text, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0, false);
  if (fd < 0) return Fail(Doing::Open, path.text);
  return KeepIfItIs(fd, IsRegular, out);
}

DosCode Create(const String& name, Handle& out) {
  out = kNoHandle;
  CheckBreakInFileOp();
  Entry entry;
  if (const DosCode code = LookUp(name, entry); code.failed()) return code;
  const CName path(entry.name);
  if (entry.found && S_ISLNK(entry.st.st_mode) && !MayFollow(entry.st)) {
    RefuseLink(entry.name.view(), entry.st.st_uid);
  }
  struct stat st {};
  const bool existed = sys::Stat(path.text, &st) == 0;
  if (existed && (IsReadOnly(st) || !IsWritableKind(st))) return kAccessDenied;
  const int fd = OpenEntry(entry, path.text, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY |
                                                 O_CLOEXEC, 0666, false);
  if (fd < 0) return Fail(Doing::Write, path.text);
  if (!existed) {
    if (const DosCode code = GiveOwnerWrite(fd, path.text); code.failed()) return code;
  }
  return KeepIfItIs(fd, IsWritableKind, out);
}

DosCode CreateNew(const String& name, Handle& out) {
  out = kNoHandle;
  CheckBreakInFileOp();
  Entry entry;
  if (const DosCode code = LookUp(name, entry); code.failed()) return code;
  if (entry.found) return kFileExists;
  const CName path(entry.name);
  const int fd = OpenRetrying(
      path.text, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666, true);
  if (fd < 0) return Fail(Doing::Write, path.text);  // EEXIST: 80
  if (const DosCode code = GiveOwnerWrite(fd, path.text); code.failed()) return code;
  out = fd;
  return kOk;
}

DosCode Read(Handle h, void* buf, std::size_t count, std::size_t& got) {
  got = 0;
  CheckBreakInFileOp();
  const ssize_t n = RetryOnEintr([&] { return sys::Read(h, buf, count); }, CheckBreakInFileOp);
  if (n < 0) return Fail(Doing::Read, nullptr);
  got = static_cast<std::size_t>(n);
  return kOk;
}

DosCode Write(Handle h, const void* buf, std::size_t count) {
  CheckBreakInFileOp();
  const auto* bytes = static_cast<const unsigned char*>(buf);
  while (count > 0) {
    const ssize_t n =
        RetryOnEintr([&] { return sys::Write(h, bytes, count); }, CheckBreakInFileOp);
    if (n < 0) return Fail(Doing::Write, nullptr);
    if (n == 0) return kDiskWriteError;  // fewer bytes written than asked
    bytes += n;
    count -= static_cast<std::size_t>(n);
  }
  CheckBreakInFileOp();  // a Ctrl-C while the data went out
  return kOk;
}

DosCode Commit(Handle h) {
  CheckBreakInFileOp();
  if (RetryOnEintr([h] { return sys::Fsync(h); }, CheckBreakInFileOp) == 0) return kOk;
  if (errno == EINVAL || errno == EROFS) {
    // A device or a file system that has nothing to flush.
    struct stat st {};
    if (sys::Fstat(h, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return kOk;
  }
  return Fail(Doing::Write, nullptr);
}

DosCode Close(Handle h) {
  CheckBreakInFileOp();
  if (sys::Close(h) == 0) return kOk;
  if (errno == EINTR) return kOk;  // Linux has released the descriptor anyway
  return Fail(Doing::Close, nullptr);
}

DosCode DeleteEntry(const Entry& entry) {
  const CName path(entry.name);
  if (!entry.found) return Absent(entry, Doing::Delete, path.text);
  if (S_ISDIR(entry.st.st_mode)) return kAccessDenied;
  if (!S_ISLNK(entry.st.st_mode) && IsReadOnly(entry.st)) return kAccessDenied;
  if (sys::Unlink(path.text) != 0) return Fail(Doing::Delete, path.text);
  return kOk;
}

DosCode Delete(const String& name) {
  CheckBreakInFileOp();
  Entry entry;
  if (const DosCode code = LookUp(name, entry); code.failed()) return code;
  return DeleteEntry(entry);
}

DosCode FindFirst(const String& pattern, std::uint8_t attrMask, SearchRec& found) {
  found = SearchRec{};
  CheckBreakInFileOp();
  const std::size_t start = LastComponentStart(pattern.view());
  const std::string_view last = pattern.view().substr(start);

  if (!HasWildcards(last)) {
    Entry entry;
    if (const DosCode code = LookUp(pattern, entry); code.failed()) return code;
    const CName path(entry.name);
    if (!entry.found || last.empty()) return Absent(entry, Doing::Search, path.text);
    const std::string_view own = entry.name.view().substr(start);
    const std::uint8_t attr = AttrOf(own, path.text, entry.st);
    if (!AttrWanted(attr, attrMask)) return kFileNotFound;
    found.name = String(own);
    found.attr = attr;
    return kOk;
  }

  const CName dir(DirectoryToOpen(pattern.view()));
  sys::DirListing listing(dir.text);
  if (!listing.IsOpen()) {
    if (errno == ENOENT || errno == ENOTDIR) return kPathNotFound;
    return Fail(Doing::Search, dir.text);
  }
  DosCode result = kNoMoreFiles;
  // The directory part as the pattern gives it, then each entry's name.
  char path[2 * 256];
  std::size_t prefix = 2;
  if (start == 0) {
    std::memcpy(path, "./", 2);
  } else {
    std::memcpy(path, pattern.bytes(), start);
    prefix = start;
  }
  for (;;) {
    errno = 0;
    const dirent* e = listing.Next();
    if (e == nullptr) {
      if (errno != 0) result = Fail(Doing::Search, dir.text);
      break;
    }
    const std::string_view own(e->d_name);
    if (own == "." || own == ".." || !MatchesDosPattern(last, own)) continue;
    // The first match in byte order, whatever order the file system lists.
    if (result.ok() && own >= found.name.view()) continue;
    std::memcpy(path + prefix, own.data(), own.size() + 1);
    struct stat st {};
    if (sys::Lstat(path, &st) != 0) {
      if (errno == ENOENT) continue;  // gone meanwhile
      result = Fail(Doing::Search, path);
      break;
    }
    const std::uint8_t attr = AttrOf(own, path, st);
    if (!AttrWanted(attr, attrMask)) continue;
    found.name = String(own);
    found.attr = attr;
    result = kOk;
  }
  if (result.failed()) found = SearchRec{};
  return result;
}

}  // namespace rtl::dos
