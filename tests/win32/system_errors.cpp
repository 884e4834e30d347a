/*
 * Gives the tests' system-neutral error names their Win32 error codes, as int constants.
 */
#include "tests/support/system_errors.h"

#include <windows.h>

namespace testsupport::errors {

const int kFileNotFound = ERROR_FILE_NOT_FOUND;
const int kTooManyOpenFiles = ERROR_TOO_MANY_OPEN_FILES;
const int kAccessDenied = ERROR_ACCESS_DENIED;
const int kFileExists = ERROR_FILE_EXISTS;
const int kDiskFull = ERROR_DISK_FULL;
const int kWriteProtected = ERROR_WRITE_PROTECT;
const int kDeviceFault = ERROR_IO_DEVICE;
// The code for any invalid handle, so alone it does not prove a lock was refused.
const int kNoLockHere = ERROR_INVALID_HANDLE;

}  // namespace testsupport::errors
