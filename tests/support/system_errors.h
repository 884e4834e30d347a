// The system's own error codes for the failures the shared tests inject
// through the fault seam (rtl/sys.h): errno values on POSIX, Windows error
// codes on Windows. Each comes out of the run-time as the DOS code named.
#pragma once

namespace testsupport::errors {

extern const int kFileNotFound;      // 2
extern const int kTooManyOpenFiles;  // 4
extern const int kAccessDenied;      // 5
extern const int kFileExists;        // 80
extern const int kDiskFull;          // 101
extern const int kWriteProtected;    // 150
extern const int kDeviceFault;       // 160 in a write, 161 in a read
// No lock of the kind asked for to be had there (a lock queue goes
// without): a file system without locks; on Windows, another kind of
// object under the queue's name.
extern const int kNoLockHere;

}  // namespace testsupport::errors
