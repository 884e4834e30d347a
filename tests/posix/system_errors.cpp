/*
 * Gives the system failures that tests name their errno values on POSIX.
 */
#include "tests/support/system_errors.h"

#include <cerrno>

namespace testsupport::errors {

// A namespace-scope const is local to its file unless declared extern beforehand.
const int kFileNotFound = ENOENT;
const int kTooManyOpenFiles = EMFILE;
const int kAccessDenied = EACCES;
const int kFileExists = EEXIST;
const int kDiskFull = ENOSPC;
const int kWriteProtected = EROFS;
const int kDeviceFault = EIO;
const int kNoLockHere = ENOLCK;

}  // namespace testsupport::errors
