// errno turned into DOS error codes: the one mapping of the POSIX side.
#pragma once

#include "rtl/doserror.h"

namespace rtl::dos {

// errno to DOS code, by the table in doserror.cpp. ENOENT is 2, or 3 when
// path is given and its directory is missing.
DosCode DosErrorFromErrno(int err, Doing doing, const char* path = nullptr);

// The errno values by which a file system that keeps no owners or modes
// (FAT and NTFS through FUSE, many network shares), or a run without the
// right, refuses to set them: ENOSYS, ENOTSUP, EPERM, EINVAL.
bool RefusedAsKeptByNone(int err);

}  // namespace rtl::dos
