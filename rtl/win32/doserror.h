// Windows error codes to the DOS codes of the run-time. Most are the DOS
// codes themselves (Windows kept them); the rest map by what the operation
// was doing, as the errno mapping does.
#pragma once

#include <windows.h>

#include "rtl/dosfile.h"

namespace rtl::win32 {

dos::DosCode DosErrorFromWin32(DWORD err, dos::Doing doing);

// The same for the last error of the calling thread.
dos::DosCode LastDosError(dos::Doing doing);

}  // namespace rtl::win32
