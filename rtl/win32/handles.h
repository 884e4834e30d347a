// The DOS handles of the file services are small numbers; behind each one
// stands a Windows HANDLE, as a DOS program's handle table stands for the
// system's open files.
#pragma once

#include <windows.h>

#include "rtl/dosfile.h"

namespace rtl::win32 {

// A free number for h; kNoHandle (and h closed again) when the table is full.
dos::Handle AdoptHandle(HANDLE h);
// The HANDLE behind a number; INVALID_HANDLE_VALUE for one not in use.
HANDLE SystemHandle(dos::Handle h);
// Frees the number and gives back what stood behind it.
HANDLE ReleaseHandle(dos::Handle h);
// The HANDLE of standard stream 0, 1 or 2; INVALID_HANDLE_VALUE for any other.
HANDLE StdHandle(int fd);

}  // namespace rtl::win32
