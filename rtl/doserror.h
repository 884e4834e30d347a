// DOS error codes, and errno turned into them. Every file operation of the
// run-time answers with one of these codes (kOk for success); the mapping
// from errno happens in one place on each system, its side's doserror.cpp.
#pragma once

#include <ostream>

namespace rtl::dos {

// A DOS error code. A type of its own so that an errno value, or any other
// int, cannot pass for one: the only ways in are the mappings from errno
// (and from Windows errors), the named codes and an explicit DosCode{n}; the
// way out is .value, taken where the code becomes the program's I/O result
// or a run-time error.
struct DosCode {
  int value = 0;

  constexpr DosCode() = default;
  constexpr explicit DosCode(int code) : value(code) {}

  constexpr bool ok() const { return value == 0; }
  constexpr bool failed() const { return value != 0; }

  friend constexpr bool operator==(DosCode, DosCode) = default;
};

// Shows the number, so that a failed check reads "5" rather than raw bytes.
inline std::ostream& operator<<(std::ostream& out, DosCode code) { return out << code.value; }

// Success.
inline constexpr DosCode kOk{};

// DOS error codes used by the run-time.
inline constexpr DosCode kFileNotFound{2};
inline constexpr DosCode kPathNotFound{3};
inline constexpr DosCode kTooManyOpenFiles{4};
inline constexpr DosCode kAccessDenied{5};
inline constexpr DosCode kInvalidHandle{6};
inline constexpr DosCode kNoMoreFiles{18};
inline constexpr DosCode kFileExists{80};
inline constexpr DosCode kDiskWriteError{101};
inline constexpr DosCode kFileNotAssigned{102};
inline constexpr DosCode kFileNotOpen{103};
inline constexpr DosCode kFileNotOpenForInput{104};
inline constexpr DosCode kFileNotOpenForOutput{105};
inline constexpr DosCode kInvalidNumericFormat{106};
inline constexpr DosCode kDiskWriteProtected{150};
inline constexpr DosCode kDriveNotReady{152};
inline constexpr DosCode kDeviceWriteFault{160};
inline constexpr DosCode kDeviceReadFault{161};

// What the operation was doing when errno came back; EIO and the errno
// values DOS has no name for map by it. A creation counts as a Write.
enum class Doing { Open, Read, Write, Close, Delete, Search, Other };

// errno to DOS code, by the table in posix/doserror.cpp. ENOENT is 2, or 3 when
// path is given and its directory is missing.
DosCode DosErrorFromErrno(int err, Doing doing, const char* path = nullptr);

// The errno values by which a file system that keeps no owners or modes
// (FAT and NTFS through FUSE, many network shares), or a run without the
// right, refuses to set them: ENOSYS, ENOTSUP, EPERM, EINVAL.
bool RefusedAsKeptByNone(int err);

}  // namespace rtl::dos
