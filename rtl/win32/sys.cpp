/*
 * Stands between the program and the Windows calls so that a test can make a chosen one fail. A
 * counted wrapper first asks Fails, and a struck call returns that call's own failure value with
 * the last error set, so callers handle it like a real failure. The wrappers share the system's
 * names, so the leading :: is what reaches Windows; without it CloseHandle would call itself.
 * Deletion by name is built from the two-step pair, so it counts once.
 */
#include "rtl/win32/sys.h"

#include "rtl/sys_system.h"

namespace rtl::sys {
namespace {

// Counts the call; true when it is the one that must fail, with the
// thread's last error set.
bool Fails(Op op) {
  int err = 0;
  if (!FaultStrikes(op, err)) return false;
  ::SetLastError(static_cast<DWORD>(err));
  return true;
}

// A delay of 0 or less skips the sleep; a negative one must not reach the cast, where -1 would
// become INFINITE.
void PauseBeforeWrite() {
  if (const int ms = WriteDelayMs(); ms > 0) ::Sleep(static_cast<DWORD>(ms));
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The deletion with POSIX semantics of Windows 10 (1607) and later, which
// the headers of the Windows 7 target leave out.
constexpr auto kFileDispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
struct DispositionEx {
  DWORD flags;
};
// Both flags go together (0x1 | 0x2 = 0x3): the second only says how the deletion is done and
// deletes nothing alone.
constexpr DWORD kDispositionDelete = 0x1;
constexpr DWORD kDispositionPosixSemantics = 0x2;

}  // namespace

HANDLE CreateFileW(const wchar_t* path, DWORD access, DWORD share, DWORD disposition,
                   DWORD flags) {
  if (Fails(Op::Open)) return INVALID_HANDLE_VALUE;
  return ::CreateFileW(path, access, share, nullptr, disposition, flags, nullptr);
}

HANDLE CreateLockFileW(const wchar_t* path, DWORD access, DWORD share) {
  if (Fails(Op::LockCreate)) return INVALID_HANDLE_VALUE;
  // CREATE_NEW tests and creates in one step, so of two runs racing for the name only one
  // succeeds.
  return ::CreateFileW(path, access, share, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
}

BOOL ReadFile(HANDLE h, void* buf, DWORD count, DWORD* got) {
  if (Fails(Op::Read)) return FALSE;
  return ::ReadFile(h, buf, count, got, nullptr);
}

BOOL WriteFile(HANDLE h, const void* buf, DWORD count, DWORD* written) {
  if (Fails(Op::Write)) return FALSE;
  // Comes after the fault check, so a write made to fail costs no delay.
  PauseBeforeWrite();
  return ::WriteFile(h, buf, count, written, nullptr);
}

BOOL FlushFileBuffers(HANDLE h) {
  if (Fails(Op::Fsync)) return FALSE;
  return ::FlushFileBuffers(h);
}

BOOL SetEndOfFile(HANDLE h) {
  if (Fails(Op::Truncate)) return FALSE;
  return ::SetEndOfFile(h);
}

BOOL CloseHandle(HANDLE h) {
  if (Fails(Op::Close)) {
    // The real close may overwrite the last error, so the injected code is saved around it. The
    // handle is gone even on FALSE and must not be closed again.
    const DWORD err = ::GetLastError();
    ::CloseHandle(h);
    ::SetLastError(err);
    return FALSE;
  }
  return ::CloseHandle(h);
}

DWORD GetFileType(HANDLE h) { return ::GetFileType(h); }

BOOL DeleteNamedFileW(const wchar_t* path) {
  const HANDLE h = OpenForDeletionW(path);
  if (h == INVALID_HANDLE_VALUE) return FALSE;
  const BOOL done = DeleteOpened(h);
  // Kept across the close, which could replace the reason the deletion was refused.
  const DWORD err = ::GetLastError();
  ::CloseHandle(h);
  if (!done) ::SetLastError(err);
  return done;
}

HANDLE OpenForDeletionW(const wchar_t* path) {
  if (Fails(Op::Unlink)) return INVALID_HANDLE_VALUE;
  // DELETE access is what DeleteOpened needs on the handle. Without backup semantics a directory
  // cannot be opened, so only files are removed.
  return ::CreateFileW(path, DELETE | FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

BOOL DeleteOpened(HANDLE h) {
  DispositionEx posix{kDispositionDelete | kDispositionPosixSemantics};
  // Any refusal, not just an unknown information class, falls through to the classic deletion,
  // whose error is then the one the caller sees.
  if (::SetFileInformationByHandle(h, kFileDispositionInfoEx, &posix, sizeof posix)) return TRUE;
  FILE_DISPOSITION_INFO classic{TRUE};
  return ::SetFileInformationByHandle(h, FileDispositionInfo, &classic, sizeof classic);
}

BOOL DeleteIfUnsharedW(const wchar_t* path) {
  if (Fails(Op::Unlink)) return FALSE;
  // Share mode 0 makes the open fail while another handle has read, write or delete access. Once
  // it succeeds, the close below is the deletion.
  const HANDLE h = ::CreateFileW(path, DELETE, 0, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return FALSE;
  return ::CloseHandle(h);
}

BOOL ReplaceFileW(const wchar_t* replaced, const wchar_t* replacement) {
  if (Fails(Op::Rename)) return FALSE;
  // The file to be replaced comes first, the reverse of MoveFileExW. No backup is kept, and
  // attributes or security that cannot be merged do not stop the replacement.
  return ::ReplaceFileW(replaced, replacement, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                        nullptr);
}

BOOL MoveFileExW(const wchar_t* from, const wchar_t* to, DWORD flags) {
  if (Fails(Op::Rename)) return FALSE;
  return ::MoveFileExW(from, to, flags);
}

BOOL SetFileAttributesW(const wchar_t* path, DWORD attributes) {
  if (Fails(Op::Attr)) return FALSE;
  return ::SetFileAttributesW(path, attributes);
}

DWORD GetFileAttributesW(const wchar_t* path) {
  if (Fails(Op::Search)) return INVALID_FILE_ATTRIBUTES;
  return ::GetFileAttributesW(path);
}

HANDLE FindFirstFileW(const wchar_t* pattern, WIN32_FIND_DATAW* found) {
  if (Fails(Op::Search)) return INVALID_HANDLE_VALUE;
  return ::FindFirstFileW(pattern, found);
}

BOOL FindNextFileW(HANDLE search, WIN32_FIND_DATAW* found) {
  // FALSE also marks the normal end of a listing, so a loop testing only the result stops quietly
  // on a fault.
  if (Fails(Op::Search)) return FALSE;
  return ::FindNextFileW(search, found);
}

BOOL FindClose(HANDLE search) { return ::FindClose(search); }

HANDLE OpenEntryInfoW(const wchar_t* path, DWORD flags) {
  if (Fails(Op::Search)) return INVALID_HANDLE_VALUE;
  return ::CreateFileW(path, FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING, flags,
                       nullptr);
}

BOOL CloseEntryInfo(HANDLE h) { return ::CloseHandle(h); }

DWORD GetModuleFileNameW(wchar_t* buf, DWORD size) {
  // 0 means failure; a result equal to size means the path was cut off, which the caller must
  // check.
  if (Fails(Op::ReadLink)) return 0;
  return ::GetModuleFileNameW(nullptr, buf, size);
}

HANDLE CreateQueueMutexW(const wchar_t* name) {
  if (Fails(Op::Lock)) return nullptr;
  // FALSE leaves the mutex unowned, so its creator waits for a turn like everyone else. An
  // existing mutex of that name is simply opened.
  return ::CreateMutexW(nullptr, FALSE, name);
}

HANDLE OpenDirectoryWatchW(const wchar_t* dir) {
  if (Fails(Op::Watch)) return INVALID_HANDLE_VALUE;
  return ::CreateFileW(dir, FILE_LIST_DIRECTORY, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
}

BOOL ReadDirectoryChangesW(HANDLE dir, void* events, DWORD size, DWORD filter,
                           OVERLAPPED* read) {
  if (Fails(Op::Watch)) return FALSE;
  // Subdirectories are not watched. TRUE means only that the read was queued, so events and read
  // must stay valid until it completes.
  return ::ReadDirectoryChangesW(dir, events, size, FALSE, filter, nullptr, read, nullptr);
}

BOOL CloseDirectoryWatch(HANDLE dir) { return ::CloseHandle(dir); }

BOOL ReadStandardStream(HANDLE h, void* buf, DWORD count, DWORD* got) {
  if (Fails(Op::Console)) return FALSE;
  return ::ReadFile(h, buf, count, got, nullptr);
}

BOOL WriteStandardStream(HANDLE h, const void* buf, DWORD count, DWORD* written) {
  if (Fails(Op::Console)) return FALSE;
  return ::WriteFile(h, buf, count, written, nullptr);
}

BOOL SetConsoleMode(HANDLE h, DWORD mode) {
  if (Fails(Op::Console)) return FALSE;
  return ::SetConsoleMode(h, mode);
}

BOOL GetNumberOfConsoleInputEvents(HANDLE h, DWORD* waiting) {
  if (Fails(Op::Console)) return FALSE;
  return ::GetNumberOfConsoleInputEvents(h, waiting);
}

BOOL ReadConsoleInputW(HANDLE h, INPUT_RECORD* records, DWORD count, DWORD* got) {
  if (Fails(Op::Console)) return FALSE;
  return ::ReadConsoleInputW(h, records, count, got);
}

BOOL WriteConsoleW(HANDLE h, const wchar_t* text, DWORD count, DWORD* written) {
  if (Fails(Op::Console)) return FALSE;
  return ::WriteConsoleW(h, text, count, written, nullptr);
}

BOOL WriteConsoleOutputW(HANDLE h, const CHAR_INFO* cells, COORD size, SMALL_RECT* area) {
  if (Fails(Op::Console)) return FALSE;
  // Copying starts at the first cell; area is also written to, receiving the rectangle actually
  // drawn.
  return ::WriteConsoleOutputW(h, cells, size, COORD{0, 0}, area);
}

}  // namespace rtl::sys
