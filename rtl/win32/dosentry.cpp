// What stands at a name on Windows: the volume and file number identify an
// entry, a symbolic link is a reparse point, and names in two cases are one
// entry.
#include "rtl/dosentry.h"

#include <windows.h>

#include "rtl/win32/widename.h"
#include "rtl/win32/doserror.h"
#include "rtl/win32/sys.h"

namespace rtl::dos {
namespace {

constexpr std::uint64_t kTicksPerSecond = 10000000;  // FILETIME counts 100 ns

std::uint64_t Join(DWORD high, DWORD low) {
  return (static_cast<std::uint64_t>(high) << 32) | low;
}

}  // namespace

bool IdentityOf(const String& name, EntryIdentity& out) {
  const HANDLE h = sys::OpenEntryInfoW(win32::WideName(name).text,
                                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = ::GetFileInformationByHandle(h, &info) != 0;
  // The change time moves with every write and every new entry; Windows may
  // give a new file of an old name the old creation time.
  FILE_BASIC_INFO basic{};
  std::uint64_t changed = Join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime);
  if (::GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic)) {
    changed = static_cast<std::uint64_t>(basic.ChangeTime.QuadPart);
  }
  sys::CloseEntryInfo(h);
  if (!known) return false;
  out = EntryIdentity{info.dwVolumeSerialNumber, Join(info.nFileIndexHigh, info.nFileIndexLow),
                      static_cast<std::time_t>(changed / kTicksPerSecond),
                      static_cast<long>(changed % kTicksPerSecond) * 100};
  return true;
}

// Windows finds a name in any case itself: the name as given finds the entry.
bool FindEntry(const String& name, String& own, EntryIdentity& out) {
  if (!IdentityOf(name, out)) return false;
  own = name;
  return true;
}

bool IsDanglingLink(const String& name) {
  const win32::WideName path(name);
  const DWORD attributes = sys::GetFileAttributesW(path.text);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return false;
  }
  const HANDLE h = sys::OpenEntryInfoW(path.text, FILE_FLAG_BACKUP_SEMANTICS);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD err = ::GetLastError();
    return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND;
  }
  sys::CloseEntryInfo(h);
  return false;
}

DosCode RegularFileStands(const String& name, bool& stands) {
  stands = false;
  const DWORD attributes = sys::GetFileAttributesW(win32::WideName(name).text);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD err = ::GetLastError();
    if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) return kOk;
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
