// Replacing a file on Windows: the new contents go to a temporary file
// beside the old one, are flushed, and then take the old file's place with
// ReplaceFileW, which keeps the earlier file's attributes and security, or
// with a write-through MoveFileExW where there is no earlier file.
#include "rtl/replacefile.h"

#include <stdlib.h>
#include <windows.h>

#include <cstdio>
#include <string_view>

#include "rtl/dosname.h"
#include "rtl/exitseq.h"
#include "rtl/win32/handles.h"
#include "rtl/win32/widename.h"
#include "rtl/win32/winerror.h"

namespace rtl::dos {
namespace {

using win32::WideName;

// The temporary file the exit sequence must remove.
char pendingTemp[kTempPathMax] = {};

void RemovePendingTemp() {
  if (pendingTemp[0] != '\0') {
    ::DeleteFileW(WideName(std::string_view(pendingTemp)).text);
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

void RandomSuffix(char* out, std::size_t length) {
  static constexpr char kAlphabet[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned int random = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (i % 4 == 0 && rand_s(&random) != 0) random = ::GetTickCount() ^ ::GetCurrentProcessId();
    out[i] = kAlphabet[(random & 0xFF) % (sizeof kAlphabet - 1)];
    random >>= 8;
  }
  out[length] = '\0';
}

int CreateTemp(Replacement& r) {
  const std::string_view whole = r.target.view();
  const std::string_view dir = whole.substr(0, LastComponentStart(whole));
  for (int attempt = 0; attempt < 16; ++attempt) {
    char suffix[13];
    RandomSuffix(suffix, 12);
    const int length = std::snprintf(r.temp, sizeof r.temp, "%.*s.korvconv-%s.tmp",
                                     static_cast<int>(dir.size()), dir.data(), suffix);
    if (length < 0 || length >= static_cast<int>(sizeof r.temp)) return kPathNotFound;
    // The temporary file never stands on disk unknown to the exit sequence.
    const TerminationHeld held;
    // Shared for deletion, so that the exit sequence can remove it while
    // it is still open.
    const HANDLE h = ::CreateFileW(WideName(std::string_view(r.temp)).text, GENERIC_WRITE,
                                   FILE_SHARE_DELETE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                   nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      TrackTemp(r.temp);
      r.handle = win32::AdoptHandle(h);
      if (r.handle == kNoHandle) {
        AbandonReplace(r);
        return kTooManyOpenFiles;
      }
      return 0;
    }
    const DWORD err = ::GetLastError();
    if (err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS) {
      r.temp[0] = '\0';
      return win32::DosErrorFromWin32(err, Doing::Write);
    }
  }
  r.temp[0] = '\0';
  return kAccessDenied;
}

int Fail(Replacement& r, int code) {
  AbandonReplace(r);
  return code;
}

// The attributes a replaced file keeps (ReplaceFileW keeps them, where the
// system implements it fully; they are set again in any case).
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

// Puts the temporary file in the target's place. A target that went away
// since the start is simply taken over.
bool PutInPlace(const WideName& temp, const WideName& target) {
  const DWORD earlier = ::GetFileAttributesW(target.text);
  if (earlier != INVALID_FILE_ATTRIBUTES &&
      ::ReplaceFileW(target.text, temp.text, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                     nullptr)) {
    const DWORD now = ::GetFileAttributesW(target.text);
    if (now != INVALID_FILE_ATTRIBUTES && (now & kKeptAttributes) != (earlier & kKeptAttributes)) {
      ::SetFileAttributesW(target.text, (now & ~kKeptAttributes) | (earlier & kKeptAttributes));
    }
    return true;
  }
  const DWORD err = ::GetLastError();
  if (::GetFileAttributesW(target.text) != INVALID_FILE_ATTRIBUTES && err != ERROR_FILE_NOT_FOUND) {
    ::SetLastError(err);
    return false;
  }
  return ::MoveFileExW(temp.text, target.text,
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace

int BeginReplace(const String& name, Replacement& r) {
  r = Replacement{};
  r.target = ResolveName(name);
  const DWORD attributes = ::GetFileAttributesW(WideName(r.target).text);
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
      return kAccessDenied;
    }
  } else if (const DWORD err = ::GetLastError(); err != ERROR_FILE_NOT_FOUND) {
    return win32::DosErrorFromWin32(err, Doing::Open);
  }
  return CreateTemp(r);
}

// The new bytes go straight to the temporary file; there is no write in
// place on Windows (ReplaceFileW keeps what a new file would lose).
int WriteReplacement(Replacement& r, const void* buf, std::size_t count) {
  return Write(r.handle, buf, count);
}

int CommitReplace(Replacement& r) {
  const HANDLE h = win32::SystemHandle(r.handle);
  if (!::FlushFileBuffers(h)) return Fail(r, win32::LastDosError(Doing::Write));
  ::CloseHandle(win32::ReleaseHandle(r.handle));
  r.handle = kNoHandle;
  if (!PutInPlace(WideName(std::string_view(r.temp)), WideName(r.target))) {
    // A refused rename is an access problem, not a device fault.
    return Fail(r, win32::LastDosError(Doing::Other));
  }
  ForgetTemp();
  r.temp[0] = '\0';
  return 0;
}

void AbandonReplace(Replacement& r) {
  if (r.handle != kNoHandle) {
    ::CloseHandle(win32::ReleaseHandle(r.handle));
    r.handle = kNoHandle;
  }
  if (r.temp[0] != '\0') {
    // If the removal fails the exit sequence tries once more.
    if (::DeleteFileW(WideName(std::string_view(r.temp)).text)) ForgetTemp();
    r.temp[0] = '\0';
  }
}

}  // namespace rtl::dos
