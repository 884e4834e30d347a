#include "rtl/replacefile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>

#include "rtl/exitseq.h"
#include "rtl/sys.h"

namespace rtl::dos {
namespace {

// The temporary file the exit sequence must remove; plain storage, since a
// signal handler reads it.
char pendingTemp[kTempPathMax] = {};

void RemovePendingTemp() {
  if (pendingTemp[0] != '\0') {
    ::unlink(pendingTemp);  // async-signal-safe; not one of the run's file operations
    pendingTemp[0] = '\0';
  }
}

void TrackTemp(const char* path) {
  std::snprintf(pendingTemp, sizeof pendingTemp, "%s", path);
  AtExitSequence(RemovePendingTemp);
}

void ForgetTemp() {
  pendingTemp[0] = '\0';
  RemoveExitCleanup(RemovePendingTemp);
}

struct CPath {
  char text[256];
};
CPath PathOf(const String& name) {
  CPath path{};
  std::memcpy(path.text, name.bytes(), name.length());
  path.text[name.length()] = '\0';
  return path;
}

std::string_view DirectoryOf(std::string_view path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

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

void RandomSuffix(char* out, std::size_t length) {
  static constexpr char kAlphabet[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char random[16] = {};
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    // Without the kernel's randomness the name is still unique enough for
    // O_EXCL to settle, only less unpredictable.
    const auto seed = static_cast<unsigned long>(::getpid()) ^
                      static_cast<unsigned long>(std::time(nullptr));
    for (std::size_t i = 0; i < sizeof random; ++i) {
      random[i] = static_cast<unsigned char>(seed >> (8 * (i % 8)));
    }
  }
  for (std::size_t i = 0; i < length; ++i) out[i] = kAlphabet[random[i] % (sizeof kAlphabet - 1)];
  out[length] = '\0';
}

int CreateTemp(Replacement& r, mode_t mode) {
  const std::string_view dir = DirectoryOf(r.target.view());
  for (int attempt = 0; attempt < 16; ++attempt) {
    char suffix[13];
    RandomSuffix(suffix, 12);
    const int length = std::snprintf(r.temp, sizeof r.temp, "%.*s.korvconv-%s.tmp",
                                     static_cast<int>(dir.size()), dir.data(), suffix);
    if (length < 0 || length >= static_cast<int>(sizeof r.temp)) return kPathNotFound;
    // The temporary file never stands on disk unknown to the exit sequence.
    const TerminationHeld held;
    const int fd = sys::Open(r.temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) {
      r.handle = fd;
      TrackTemp(r.temp);
      return 0;
    }
    const int err = errno;
    if (err != EEXIST) {
      // Creating the new file is a write, as for Create: an I/O fault is 160.
      const int code = DosErrorFromErrno(err, Doing::Write, r.temp);
      r.temp[0] = '\0';
      return code;
    }
  }
  r.temp[0] = '\0';
  return kAccessDenied;
}

int OpenInPlace(Replacement& r) {
  r.inPlace = true;
  const CPath path = PathOf(r.target);
  const int fd = sys::Open(path.text, O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return DosErrorFromErrno(errno, Doing::Write, path.text);  // a truncation
  r.handle = fd;
  return 0;
}

bool IsReadOnly(const struct stat& st) {
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

int FlushDirectoryOf(const char* path) {
  char dir[kTempPathMax];
  // A name with no directory part is in the current directory.
  const std::string_view named = DirectoryOf(path);
  const std::string_view d = named.empty() ? std::string_view(".") : named;
  std::snprintf(dir, sizeof dir, "%.*s", static_cast<int>(d.size()), d.data());
  const int fd = sys::Open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return DosErrorFromErrno(errno, Doing::Write, dir);
  const int synced = sys::Fsync(fd);
  const int err = errno;
  sys::Close(fd);
  // A directory that cannot be flushed (some file systems refuse) has still
  // taken the rename; only a real write fault counts.
  if (synced != 0 && err != EINVAL && err != EROFS) return DosErrorFromErrno(err, Doing::Write, dir);
  return 0;
}

int Fail(Replacement& r, int code) {
  AbandonReplace(r);
  return code;
}

}  // namespace

int BeginReplace(const String& name, Replacement& r) {
  r = Replacement{};
  r.target = ResolveName(name);
  const CPath target = PathOf(r.target);
  struct stat st {};
  if (sys::Lstat(target.text, &st) == 0) {
    if (S_ISDIR(st.st_mode)) return kAccessDenied;
    if (S_ISREG(st.st_mode)) {
      if (IsReadOnly(st)) return kAccessDenied;
      if (!CanKeepOwner(st) || st.st_nlink > 1) return OpenInPlace(r);
      r.keepMode = true;
      r.mode = st.st_mode & 07777;
      r.uid = st.st_uid;
      r.gid = st.st_gid;
      return CreateTemp(r, 0600);
    }
    // Anything else (a symbolic link above all) is replaced, never written through.
  } else if (errno != ENOENT) {
    return DosErrorFromErrno(errno, Doing::Open, target.text);
  }
  return CreateTemp(r, 0666);  // the umask applies, as for any new file
}

int CommitReplace(Replacement& r) {
  if (sys::Fsync(r.handle) != 0) return Fail(r, DosErrorFromErrno(errno, Doing::Write));
  if (r.inPlace) {
    const int closed = sys::Close(r.handle);
    r.handle = kNoHandle;
    return closed == 0 ? 0 : DosErrorFromErrno(errno, Doing::Close);
  }
  if (r.keepMode) {
    if (sys::Fchown(r.handle, r.uid, r.gid) != 0 || sys::Fchmod(r.handle, r.mode) != 0) {
      return Fail(r, DosErrorFromErrno(errno, Doing::Write));
    }
  }
  if (sys::Close(r.handle) != 0) {
    r.handle = kNoHandle;
    return Fail(r, DosErrorFromErrno(errno, Doing::Close));
  }
  r.handle = kNoHandle;
  const CPath target = PathOf(r.target);
  if (sys::Rename(r.temp, target.text) != 0) {
    return Fail(r, DosErrorFromErrno(errno, Doing::Write, target.text));
  }
  ForgetTemp();
  r.temp[0] = '\0';
  return FlushDirectoryOf(target.text);
}

void AbandonReplace(Replacement& r) {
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

}  // namespace rtl::dos
