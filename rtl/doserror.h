// DOS error codes. Every file and console operation of the run-time answers
// with one of these codes (kOk for success); each system turns its own error
// codes into them in one function on its side (its doserror.h), keyed by what
// the failed call was doing.
#pragma once

#include <ostream>

namespace rtl::dos {

// A DOS error code. A type of its own so that a system's error number, or
// any other int, cannot pass for one: the only ways in are each system's
// mapping, the named codes and an explicit DosCode{n}; the way out is
// .value, taken where the code becomes the program's I/O result or a
// run-time error.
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

// What the failed call was doing; a device fault, and an error DOS has no
// name for, map by it. A creation counts as a Write. Output is the bytes of
// the console and of the standard output, where a stream that is not open
// for writing is the closed handle (6).
enum class Doing { Open, Read, Write, Close, Delete, Search, Output, Other };

}  // namespace rtl::dos
