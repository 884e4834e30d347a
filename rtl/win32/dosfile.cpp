#include "rtl/dosfile.h"

#include <windows.h>

#include <string_view>

#include "rtl/ctrlbreak.h"
#include "rtl/dospath.h"
#include "rtl/dospattern.h"
#include "rtl/win32/handles.h"
#include "rtl/win32/widename.h"
#include "rtl/win32/doserror.h"
#include "rtl/win32/sys.h"

namespace rtl::dos {
namespace {

using win32::LastDosError;
using win32::WideName;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool Exists(DWORD attributes) { return attributes != INVALID_FILE_ATTRIBUTES; }
bool IsDirectory(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
bool IsReadOnly(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_READONLY) != 0; }

// What an opened name turned out to be: a disk file, or a device such as NUL.
bool IsDiskFile(HANDLE h) { return sys::GetFileType(h) == FILE_TYPE_DISK; }
bool IsDiskOrDevice(HANDLE h) {
  const DWORD type = sys::GetFileType(h);
  return type == FILE_TYPE_DISK || type == FILE_TYPE_CHAR;
}

// Hands out a number for what was opened if it is of the wanted kind;
// otherwise it is closed again and refused.
DosCode KeepIfItIs(HANDLE h, bool (*kind)(HANDLE), Handle& out) {
  if (!kind(h)) {
    sys::CloseHandle(h);
    return kAccessDenied;
  }
  out = win32::AdoptHandle(h);
  return out == kNoHandle ? kTooManyOpenFiles : kOk;
}

// The attribute byte DOS shows: Windows keeps the same bits.
std::uint8_t AttrOf(DWORD attributes) {
  constexpr DWORD kDosBits = kAttrAny & ~kAttrVolumeId;
  return static_cast<std::uint8_t>(attributes & kDosBits);
}

// Hidden, system and directory entries are found only when asked for;
// read-only and archive never keep an entry out.
bool AttrWanted(std::uint8_t attr, std::uint8_t mask) {
  constexpr std::uint8_t kSpecial = kAttrHidden | kAttrSystem | kAttrDirectory | kAttrVolumeId;
  return (attr & kSpecial & ~mask) == 0;
}

// Whether the directory's listing shows an entry of that exact name (a
// look that opens nothing at the name).
bool Listed(const WideName& path) {
  WIN32_FIND_DATAW data{};
  const HANDLE search = sys::FindFirstFileW(path.text, &data);
  if (search == INVALID_HANDLE_VALUE) return false;
  sys::FindClose(search);
  return true;
}

// A cancelled transfer is how a Ctrl-C interrupts a blocked read or write.
bool InterruptedByBreak() {
  if (::GetLastError() != ERROR_OPERATION_ABORTED) return false;
  CheckBreakInFileOp();
  return true;
}

struct Found {
  String name;
  DWORD attributes = 0;
};

// The first entry of a listing whose name passes `wanted`, in byte order of
// the names (the order the file system lists them in is its own).
DosCode FirstListed(const WideName& pattern, std::string_view namePattern, std::uint8_t mask,
                bool plain, Found& found) {
  WIN32_FIND_DATAW data{};
  const HANDLE search = sys::FindFirstFileW(pattern.text, &data);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD err = ::GetLastError();
    if (err == ERROR_FILE_NOT_FOUND) return plain ? kFileNotFound : kNoMoreFiles;
    return win32::DosErrorFromWin32(err, Doing::Search);
  }
  bool any = false;
  do {
    String own;
    if (!win32::NarrowName(data.cFileName, own)) continue;  // no name in the code page
    if (own.view() == "." || own.view() == "..") continue;
    if (!plain && !MatchesDosPattern(namePattern, own.view())) continue;
    if (!AttrWanted(AttrOf(data.dwFileAttributes), mask)) continue;
    if (any && own.view() >= found.name.view()) continue;
    found.name = own;
    found.attributes = data.dwFileAttributes;
    any = true;
  } while (sys::FindNextFileW(search, &data));
  sys::FindClose(search);
  if (any) return kOk;
  return plain ? kFileNotFound : kNoMoreFiles;
}

}  // namespace

// Windows finds a name in any case itself; the entry's own name is what a
// replacement must keep.
String ResolveName(const String& name) {
  CheckBreakInFileOp();
  const std::size_t start = LastComponentStart(name.view());
  const std::string_view last = name.view().substr(start);
  if (last.empty() || HasWildcards(last)) return name;
  WIN32_FIND_DATAW data{};
  const HANDLE search = sys::FindFirstFileW(WideName(name).text, &data);
  if (search == INVALID_HANDLE_VALUE) return name;
  sys::FindClose(search);
  String own;
  if (!win32::NarrowName(data.cFileName, own) || own.length() != last.size()) return name;
  String resolved(name.view().substr(0, start));
  resolved.append(own.view());
  return resolved;
}

DosCode OpenRead(const String& name, Handle& out, String* own) {
  out = kNoHandle;
  CheckBreakInFileOp();
  if (own != nullptr) *own = ResolveName(name);
  const WideName path(name);
  const DWORD attributes = sys::GetFileAttributesW(path.text);
  if (Exists(attributes) && IsDirectory(attributes)) return kAccessDenied;
  // A reader never stands in the way of a removal: the lock's look at a
  // lock file must not make its holder's UnLockFile fail.
  const HANDLE h = sys::CreateFileW(path.text, GENERIC_READ, kShareAll, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL);
  if (h == INVALID_HANDLE_VALUE) return LastDosError(Doing::Open);
  return KeepIfItIs(h, IsDiskFile, out);
}

DosCode Create(const String& name, Handle& out) {
  out = kNoHandle;
  CheckBreakInFileOp();
  const WideName path(name);
  const DWORD attributes = sys::GetFileAttributesW(path.text);
  if (Exists(attributes) && (IsDirectory(attributes) || IsReadOnly(attributes))) {
    return kAccessDenied;
  }
  // OPEN_ALWAYS and a truncation, since CREATE_ALWAYS refuses a hidden file.
  const HANDLE h = sys::CreateFileW(path.text, GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL);
  if (h == INVALID_HANDLE_VALUE) return LastDosError(Doing::Write);
  if (IsDiskFile(h) && !sys::SetEndOfFile(h)) {
    const DosCode code = LastDosError(Doing::Write);
    sys::CloseHandle(h);
    return code;
  }
  return KeepIfItIs(h, IsDiskOrDevice, out);
}

DosCode CreateNew(const String& name, Handle& out) {
  out = kNoHandle;
  CheckBreakInFileOp();
  const WideName path(name);
  const HANDLE h = sys::CreateLockFileW(path.text, GENERIC_WRITE, kShareAll);
  if (h == INVALID_HANDLE_VALUE) {
    // A file whose deletion is pending (another program still has it open)
    // refuses a new one of its name as access denied: it still stands.
    const DWORD err = ::GetLastError();
    if (err == ERROR_ACCESS_DENIED && Listed(path)) return kFileExists;
    return win32::DosErrorFromWin32(err, Doing::Write);  // exists: 80
  }
  out = win32::AdoptHandle(h);
  return out == kNoHandle ? kTooManyOpenFiles : kOk;
}

DosCode Read(Handle h, void* buf, std::size_t count, std::size_t& got) {
  got = 0;
  CheckBreakInFileOp();
  const HANDLE file = win32::SystemHandle(h);
  if (file == INVALID_HANDLE_VALUE) return kInvalidHandle;
  for (;;) {
    DWORD n = 0;
    if (sys::ReadFile(file, buf, static_cast<DWORD>(count), &n)) {
      got = n;
      return kOk;
    }
    if (::GetLastError() == ERROR_BROKEN_PIPE || ::GetLastError() == ERROR_HANDLE_EOF) return kOk;
    if (!InterruptedByBreak()) return LastDosError(Doing::Read);
  }
}

DosCode Write(Handle h, const void* buf, std::size_t count) {
  CheckBreakInFileOp();
  const HANDLE file = win32::SystemHandle(h);
  if (file == INVALID_HANDLE_VALUE) return kInvalidHandle;
  const auto* bytes = static_cast<const unsigned char*>(buf);
  while (count > 0) {
    DWORD n = 0;
    if (!sys::WriteFile(file, bytes, static_cast<DWORD>(count), &n)) {
      if (InterruptedByBreak()) continue;
      return LastDosError(Doing::Write);
    }
    if (n == 0) return kDiskWriteError;  // fewer bytes written than asked
    bytes += n;
    count -= n;
  }
  CheckBreakInFileOp();  // a Ctrl-C while the data went out
  return kOk;
}

DosCode Commit(Handle h) {
  CheckBreakInFileOp();
  const HANDLE file = win32::SystemHandle(h);
  if (file == INVALID_HANDLE_VALUE) return kInvalidHandle;
  if (!IsDiskFile(file)) return kOk;  // a device has nothing to flush
  return sys::FlushFileBuffers(file) ? kOk : LastDosError(Doing::Write);
}

DosCode Close(Handle h) {
  CheckBreakInFileOp();
  const HANDLE file = win32::ReleaseHandle(h);
  if (file == INVALID_HANDLE_VALUE) return kInvalidHandle;
  return sys::CloseHandle(file) ? kOk : LastDosError(Doing::Close);
}

DosCode Delete(const String& name) {
  CheckBreakInFileOp();
  const WideName path(name);
  const DWORD attributes = sys::GetFileAttributesW(path.text);
  // The look-up reads the directory: its device fault is a read fault.
  if (!Exists(attributes)) return LastDosError(Doing::Search);
  if (IsDirectory(attributes) || IsReadOnly(attributes)) return kAccessDenied;
  return sys::DeleteNamedFileW(path.text) ? kOk : LastDosError(Doing::Delete);
}

DosCode FindFirst(const String& pattern, std::uint8_t attrMask, SearchRec& found) {
  found = SearchRec{};
  CheckBreakInFileOp();
  const std::size_t start = LastComponentStart(pattern.view());
  const std::string_view last = pattern.view().substr(start);
  if (last.empty()) return kFileNotFound;
  const bool plain = !HasWildcards(last);
  // A plain name is looked up itself; a pattern lists the whole directory and
  // matches by the DOS rules, which are not those of Windows ("*" there also
  // matches names with an extension).
  String listing(pattern.view().substr(0, start));
  if (!plain) listing.push_back('*');
  const WideName wide(plain ? pattern : listing);
  Found entry;
  const DosCode code = FirstListed(wide, last, attrMask, plain, entry);
  if (code.failed()) return code;
  found.name = entry.name;
  found.attr = AttrOf(entry.attributes);
  return kOk;
}

}  // namespace rtl::dos
