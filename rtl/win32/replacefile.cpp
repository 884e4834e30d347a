// Replacing a file on Windows: the new contents go to a temporary file
// beside the old one, are flushed, and then take the old file's place with
// ReplaceFileW, which keeps the earlier file's attributes and security, or
// with a write-through MoveFileExW where there is no earlier file. The file
// under the name is the earlier one or the new one, whole; there is no
// write in place. Temporary files of runs killed outright are removed by
// the next replacement in the directory, as on Linux.
#include "rtl/replacefile.h"

#include <stdlib.h>
#include <windows.h>

#include <string_view>

#include "rtl/dospath.h"
#include "rtl/replacefile_system.h"
#include "rtl/win32/doserror.h"
#include "rtl/win32/handles.h"
#include "rtl/win32/sys.h"
#include "rtl/win32/widename.h"

namespace rtl::dos {

// Safe on the console handler's thread: no allocation.
void RemoveFileNow(const char* path) { sys::DeleteNamedFileW(win32::WideName(std::string_view(path)).text); }

namespace {

using win32::WideName;

DosCode Fail(Replacement& r, DosCode code) {
  AbandonReplace(r);
  return code;
}

// The attributes a replaced file keeps (ReplaceFileW keeps them, where the
// system implements it fully; they are set again in any case).
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

// Puts the temporary file in the target's place. A target that went away
// since the start is simply taken over.
DosCode PutInPlace(const WideName& temp, const WideName& target) {
  const DWORD earlier = sys::GetFileAttributesW(target.text);
  if (earlier == INVALID_FILE_ATTRIBUTES && ::GetLastError() != ERROR_FILE_NOT_FOUND) {
    // The look reads the directory; the earlier file stands.
    return win32::LastDosError(Doing::Search);
  }
  if (earlier != INVALID_FILE_ATTRIBUTES && sys::ReplaceFileW(target.text, temp.text)) {
    const DWORD now = sys::GetFileAttributesW(target.text);
    if (now != INVALID_FILE_ATTRIBUTES && (now & kKeptAttributes) != (earlier & kKeptAttributes)) {
      sys::SetFileAttributesW(target.text, (now & ~kKeptAttributes) | (earlier & kKeptAttributes));
    }
    return kOk;
  }
  // A refused rename is an access problem, not a device fault.
  const DWORD err = ::GetLastError();
  if (sys::GetFileAttributesW(target.text) != INVALID_FILE_ATTRIBUTES &&
      err != ERROR_FILE_NOT_FOUND) {
    return win32::DosErrorFromWin32(err, Doing::Other);
  }
  if (sys::MoveFileExW(temp.text, target.text, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return kOk;
  }
  return win32::LastDosError(Doing::Other);
}

}  // namespace

void TempNameRandom(unsigned char (&random)[kTempSuffixLength]) {
  unsigned int word = 0;
  for (std::size_t i = 0; i < kTempSuffixLength; ++i) {
    // Without the system's randomness the name is still unique enough for
    // CREATE_NEW to settle, only less unpredictable.
    if (i % 4 == 0 && rand_s(&word) != 0) word = ::GetTickCount() ^ ::GetCurrentProcessId();
    random[i] = static_cast<unsigned char>(word & 0xFF);
    word >>= 8;
  }
}

// Windows keeps no modes; the file is the run's own while it holds it open.
DosCode OpenNewTemp(const char* path, std::uint32_t, Handle& out) {
  const WideName name{std::string_view(path)};
  // Shared for deletion, so that the exit sequence can remove it while it
  // is still open.
  const HANDLE h = sys::CreateFileW(name.text, GENERIC_WRITE, FILE_SHARE_DELETE, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD err = ::GetLastError();
    if (err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS) return kFileExists;
    return win32::DosErrorFromWin32(err, Doing::Write);
  }
  out = win32::AdoptHandle(h);
  if (out == kNoHandle) {
    sys::DeleteNamedFileW(name.text);
    return kTooManyOpenFiles;
  }
  return kOk;
}

void CloseGivenUp(Handle h) { sys::CloseHandle(win32::ReleaseHandle(h)); }

bool RemoveTemp(const char* path) {
  return sys::DeleteNamedFileW(WideName(std::string_view(path)).text) != 0;
}

DosCode BeginOnSystem(const String& name, Replacement& r) {
  r.target = ResolveName(name);
  // ReplaceFileW finds the directory in the name of the file it replaces;
  // a bare name is given the current one (wine refuses it otherwise).
  if (DirectoryPart(r.target.view()).empty()) {
    String inCurrent(".\\");
    inCurrent.append(r.target.view());
    r.target = inCurrent;
  }
  const DWORD attributes = sys::GetFileAttributesW(WideName(r.target).text);
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
      return kAccessDenied;
    }
  } else if (const DWORD err = ::GetLastError(); err != ERROR_FILE_NOT_FOUND) {
    return win32::DosErrorFromWin32(err, Doing::Open);
  }
  RemoveStaleTemporaryFiles(DirectoryPart(r.target.view()));
  return CreateTemp(r, 0);
}

// The new bytes go straight to the temporary file; there is no write in
// place on Windows (ReplaceFileW keeps what a new file would lose).
DosCode WriteOnSystem(Replacement& r, const void* buf, std::size_t count) {
  return Write(r.handle, buf, count);
}

DosCode CommitOnSystem(Replacement& r) {
  const HANDLE h = win32::SystemHandle(r.handle);
  if (!sys::FlushFileBuffers(h)) return Fail(r, win32::LastDosError(Doing::Write));
  // The new file takes the name only once it is closed whole.
  const bool closed = sys::CloseHandle(win32::ReleaseHandle(r.handle)) != 0;
  r.handle = kNoHandle;
  if (!closed) return Fail(r, win32::LastDosError(Doing::Close));
  if (const DosCode allowed = CheckBeforeCommit(r); allowed.failed()) return Fail(r, allowed);
  if (const DosCode code = PutInPlace(WideName(std::string_view(r.temp)), WideName(r.target));
      code.failed()) {
    return Fail(r, code);
  }
  TempTookName(r);
  return kOk;
}

}  // namespace rtl::dos
