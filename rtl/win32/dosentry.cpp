// What stands at a name on Windows: names in two cases are one entry, a
// symbolic link is a reparse point, and an entry is looked at through the
// listing of its directory, never through a handle of its own: a handle,
// even one that reads only attributes, would keep a file that its holder
// deletes standing (delete pending) until the look lets go of it.
#include "rtl/dosentry.h"

#include <windows.h>

#include "rtl/ctrlbreak.h"
#include "rtl/win32/doserror.h"
#include "rtl/win32/handles.h"
#include "rtl/win32/sys.h"
#include "rtl/win32/widename.h"

namespace rtl::dos {
namespace {

constexpr std::uint64_t kTicksPerSecond = 10000000;  // FILETIME counts 100 ns

std::uint64_t TicksOf(const FILETIME& t) {
  return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

EntryIdentity IdentityOfTimes(const FILETIME& created, const FILETIME& written) {
  const std::uint64_t changed = TicksOf(written);
  return EntryIdentity{0, TicksOf(created), static_cast<std::time_t>(changed / kTicksPerSecond),
                       static_cast<long>(changed % kTicksPerSecond) * 100};
}

// The listing's entry for a name without wildcards; false when nothing
// stands there (or the look fails: `err` then says how).
bool Listed(const String& name, WIN32_FIND_DATAW& data, DWORD& err) {
  err = ERROR_SUCCESS;
  const HANDLE search = sys::FindFirstFileW(win32::WideName(name).text, &data);
  if (search == INVALID_HANDLE_VALUE) {
    err = ::GetLastError();
    return false;
  }
  sys::FindClose(search);
  return true;
}

bool NothingThere(DWORD err) { return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND; }

}  // namespace

bool IdentityOf(const String& name, EntryIdentity& out) {
  String own;
  return FindEntry(name, own, out);
}

// Windows finds a name in any case itself: the name as given finds the entry.
bool FindEntry(const String& name, String& own, EntryIdentity& out) {
  WIN32_FIND_DATAW data{};
  DWORD err = 0;
  if (!Listed(name, data, err)) return false;
  out = IdentityOfTimes(data.ftCreationTime, data.ftLastWriteTime);
  own = name;
  return true;
}

DosCode IdentityOfOpen(Handle h, EntryIdentity& out) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(win32::SystemHandle(h), &info)) {
    return win32::LastDosError(Doing::Search);
  }
  out = IdentityOfTimes(info.ftCreationTime, info.ftLastWriteTime);
  return kOk;
}

DosCode IdentityAt(const String& name, bool& stands, EntryIdentity& out) {
  WIN32_FIND_DATAW data{};
  DWORD err = 0;
  stands = Listed(name, data, err);
  if (stands) {
    out = IdentityOfTimes(data.ftCreationTime, data.ftLastWriteTime);
    return kOk;
  }
  return NothingThere(err) ? kOk : win32::DosErrorFromWin32(err, Doing::Search);
}

DosCode DeleteIfStill(const String& name, const EntryIdentity& seen) {
  CheckBreakInFileOp();
  const win32::WideName path(name);
  const DWORD attributes = sys::GetFileAttributesW(path.text);
  if (attributes == INVALID_FILE_ATTRIBUTES) return win32::LastDosError(Doing::Search);
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) return kAccessDenied;
  const HANDLE h = sys::OpenForDeletionW(path.text);
  if (h == INVALID_HANDLE_VALUE) return win32::LastDosError(Doing::Delete);
  BY_HANDLE_FILE_INFORMATION info{};
  const bool same = ::GetFileInformationByHandle(h, &info) &&
                    IdentityOfTimes(info.ftCreationTime, info.ftLastWriteTime) == seen;
  const BOOL deleted = same && sys::DeleteOpened(h);
  const DWORD err = ::GetLastError();
  ::CloseHandle(h);  // the deletion's own handle: its close is part of it
  if (!same) return kFileNotFound;
  return deleted ? kOk : win32::DosErrorFromWin32(err, Doing::Delete);
}

DosCode FileOpensForReading(const String& name, bool& opens) {
  WIN32_FIND_DATAW data{};
  DWORD err = 0;
  constexpr DWORD kNoFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE;
  opens = Listed(name, data, err) && (data.dwFileAttributes & kNoFile) == 0;
  if (err == ERROR_TOO_MANY_OPEN_FILES) return kTooManyOpenFiles;
  return kOk;
}

bool IsDanglingLink(const String& name) {
  const win32::WideName path(name);
  const DWORD attributes = sys::GetFileAttributesW(path.text);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return false;
  }
  const HANDLE h = sys::OpenEntryInfoW(path.text, FILE_FLAG_BACKUP_SEMANTICS);
  if (h == INVALID_HANDLE_VALUE) return NothingThere(::GetLastError());
  sys::CloseEntryInfo(h);
  return false;
}

DosCode RegularFileStands(const String& name, bool& stands) {
  stands = false;
  const DWORD attributes = sys::GetFileAttributesW(win32::WideName(name).text);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD err = ::GetLastError();
    if (NothingThere(err)) return kOk;
    return win32::DosErrorFromWin32(err, Doing::Open);
  }
  constexpr DWORD kNoFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE |
                            FILE_ATTRIBUTE_REPARSE_POINT;
  stands = (attributes & kNoFile) == 0;
  return kOk;
}

// Windows looks names up in any case: another case is the same entry.
bool OtherCaseVariantExists(const String&) { return false; }

}  // namespace rtl::dos
