// The Windows calls of the file services, the directory watch and the
// console, each counted under one operation of the fault seam (rtl/sys.h),
// where a test can make it fail with a Windows error code.
//
// Every call of the win32 side that reaches a file or a directory goes
// through here, the making of a lock queue's mutex (which another object of
// its name can refuse), and every console call whose failure the program
// acts on;
// a failing call does not reach the system, it sets the error
// (SetLastError) and returns the call's failure value. Left outside are the
// process's own events, waits, timers and control handler, which no file
// system or device makes fail, and the console calls whose failure changes
// nothing the program does: the queries of its mode and size (they only
// tell whether there is a console), the cursor, the colour of later
// output, the clearing of keys typed ahead.
#pragma once

#include <windows.h>

#include "rtl/sys.h"

namespace rtl::sys {

// Opening a file, a new one or the NUL device; counted as Open.
HANDLE CreateFileW(const wchar_t* path, DWORD access, DWORD share, DWORD disposition, DWORD flags);
// The exclusive creation (CREATE_NEW) of a lock file; counted as LockCreate.
HANDLE CreateLockFileW(const wchar_t* path, DWORD access, DWORD share);
BOOL ReadFile(HANDLE h, void* buf, DWORD count, DWORD* got);
BOOL WriteFile(HANDLE h, const void* buf, DWORD count, DWORD* written);
BOOL FlushFileBuffers(HANDLE h);                                  // counted as Fsync
BOOL SetEndOfFile(HANDLE h);                                      // counted as Truncate
// A failing close still releases the handle, as on Windows itself.
BOOL CloseHandle(HANDLE h);
DWORD GetFileType(HANDLE h);                                      // not counted
// Removes one named file (a link itself, not its target), with POSIX
// semantics where the system has them: the name goes at once, even while
// another program still has the file open. Elsewhere (older Windows, wine)
// the name goes once the last such handle is closed, as with DeleteFileW.
// Counted as Unlink; makes no allocation, so the console's handler thread
// may call it.
BOOL DeleteNamedFileW(const wchar_t* path);
// The same in two steps, for a deletion that must first see what it
// deletes: the file opened for its deletion (a link itself, shared for
// all; counted as Unlink), then deleted through that handle (not counted:
// the same deletion). The handle is closed by the caller (CloseHandle).
HANDLE OpenForDeletionW(const wchar_t* path);
BOOL DeleteOpened(HANDLE h);
// Removes the file (not a link's target) only if no one else has it open:
// an open sharing nothing, the file going at its close. Counted as Unlink.
BOOL DeleteIfUnsharedW(const wchar_t* path);
BOOL ReplaceFileW(const wchar_t* replaced, const wchar_t* replacement);  // counted as Rename
BOOL MoveFileExW(const wchar_t* from, const wchar_t* to, DWORD flags);   // counted as Rename
BOOL SetFileAttributesW(const wchar_t* path, DWORD attributes);   // counted as Attr

// Looking entries up, all counted as Search.
DWORD GetFileAttributesW(const wchar_t* path);
HANDLE FindFirstFileW(const wchar_t* pattern, WIN32_FIND_DATAW* found);
BOOL FindNextFileW(HANDLE search, WIN32_FIND_DATAW* found);
BOOL FindClose(HANDLE search);                                    // not counted
// A handle that reads only an entry's attributes (FILE_READ_ATTRIBUTES,
// shared for all), and its close, which is not counted.
HANDLE OpenEntryInfoW(const wchar_t* path, DWORD flags);
BOOL CloseEntryInfo(HANDLE h);

DWORD GetModuleFileNameW(wchar_t* buf, DWORD size);               // counted as ReadLink

// The named mutex of a lock queue (rtl/lock_queue.h), made or opened;
// counted as Lock. Its waits and its release are the process's own, like
// the other waits, and are not counted.
HANDLE CreateQueueMutexW(const wchar_t* name);

// The directory watch: the directory's handle (FILE_LIST_DIRECTORY, for
// overlapped reads) and each read of its changes, counted as Watch; the
// close is not counted.
HANDLE OpenDirectoryWatchW(const wchar_t* dir);
BOOL ReadDirectoryChangesW(HANDLE dir, void* events, DWORD size, DWORD filter,
                           OVERLAPPED* read);
BOOL CloseDirectoryWatch(HANDLE dir);

// The console's input and output and its mode, and the transfers of the
// standard streams when they are no console, all counted as Console.
BOOL ReadStandardStream(HANDLE h, void* buf, DWORD count, DWORD* got);
BOOL WriteStandardStream(HANDLE h, const void* buf, DWORD count, DWORD* written);
BOOL SetConsoleMode(HANDLE h, DWORD mode);
BOOL GetNumberOfConsoleInputEvents(HANDLE h, DWORD* waiting);
BOOL ReadConsoleInputW(HANDLE h, INPUT_RECORD* records, DWORD count, DWORD* got);
BOOL WriteConsoleW(HANDLE h, const wchar_t* text, DWORD count, DWORD* written);
BOOL WriteConsoleOutputW(HANDLE h, const CHAR_INFO* cells, COORD size, SMALL_RECT* area);

}  // namespace rtl::sys
