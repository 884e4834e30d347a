// DOS error codes, and errno turned into them. Every file operation of the
// run-time answers with one of these codes (0 for success); the mapping
// from errno happens in one place, doserror.cpp.
#pragma once

namespace rtl::dos {

// DOS error codes used by the run-time.
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kInvalidHandle = 6;
inline constexpr int kNoMoreFiles = 18;
inline constexpr int kFileExists = 80;
inline constexpr int kDiskWriteError = 101;
inline constexpr int kFileNotAssigned = 102;
inline constexpr int kFileNotOpen = 103;
inline constexpr int kFileNotOpenForInput = 104;
inline constexpr int kFileNotOpenForOutput = 105;
inline constexpr int kInvalidNumericFormat = 106;
inline constexpr int kDiskWriteProtected = 150;
inline constexpr int kDriveNotReady = 152;
inline constexpr int kDeviceWriteFault = 160;
inline constexpr int kDeviceReadFault = 161;

// What the operation was doing when errno came back; EIO and the errno
// values DOS has no name for map by it. A creation counts as a Write.
enum class Doing { Open, Read, Write, Close, Delete, Search, Other };

// errno to DOS code, by the table in doserror.cpp. ENOENT is 2, or 3 when
// path is given and its directory is missing.
int DosErrorFromErrno(int err, Doing doing, const char* path = nullptr);

// The errno values by which a file system that keeps no owners or modes
// (FAT and NTFS through FUSE, many network shares), or a run without the
// right, refuses to set them: ENOSYS, ENOTSUP, EPERM, EINVAL.
bool RefusedAsKeptByNone(int err);

}  // namespace rtl::dos
