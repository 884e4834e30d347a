// Windows error codes turned into DOS error codes: the one mapping of the
// Windows side. Most are the DOS codes themselves (Windows kept them); the
// rest map by what the failed call was doing.
#pragma once

#include <windows.h>

#include "rtl/doserror.h"

namespace rtl::win32 {

dos::DosCode DosErrorFromWin32(DWORD err, dos::Doing doing);

// The same for the last error of the calling thread.
dos::DosCode LastDosError(dos::Doing doing);

}  // namespace rtl::win32
