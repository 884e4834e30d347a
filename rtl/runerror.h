// Run-time errors and the I/O check of the DOS run-time.
//
// A failing file or console operation leaves its DOS error code in InOutRes
// and every later operation does nothing until the check runs; IOCheck then
// turns the code into a RunError that unwinds to the top of the program,
// where the exit sequence reports it. A routine can therefore be tested, or
// fuzzed, without ending the process. What the failure was about (the
// file, its line, the value) travels with the code, from where the error is
// raised to the line on standard error at the end of the run.
#pragma once

#include <cstdint>
#include <exception>
#include <source_location>
#include <string_view>

#include "rtl/doserror.h"
#include "rtl/error_cause.h"

namespace rtl {

// The pending I/O error code, 0 when none.
extern int InOutRes;

// The place of a failure, shown as SSSS:OOOO; derived from the call site so
// that the same place always gives the same code.
std::uint32_t PlaceOf(const std::source_location& where);

class RunError : public std::exception {
 public:
  RunError(int code, std::uint32_t place, const ErrorCause& cause = {})
      : code_(code), place_(place), cause_(cause) {}
  int code() const { return code_; }
  std::uint32_t place() const { return place_; }
  const ErrorCause& cause() const { return cause_; }
  const char* what() const noexcept override { return "run-time error"; }

 private:
  int code_;
  std::uint32_t place_;
  ErrorCause cause_;
};

// Ends the run through the exit sequence with the given exit code (Halt).
// A cause with a reason makes the end say why on standard error.
class ProgramExit : public std::exception {
 public:
  explicit ProgramExit(int code, const ErrorCause& cause = {}) : code_(code), cause_(cause) {}
  int code() const { return code_; }
  const ErrorCause& cause() const { return cause_; }
  const char* what() const noexcept override { return "program exit"; }

 private:
  int code_;
  ErrorCause cause_;
};

[[noreturn]] void RaiseRunError(int code,
                                std::source_location where = std::source_location::current());
// A DOS code as the run-time error: its number is the exit code.
[[noreturn]] void RaiseRunError(dos::DosCode code,
                                std::source_location where = std::source_location::current());
// The same, with what the failure was about.
[[noreturn]] void RaiseRunError(dos::DosCode code, const ErrorCause& cause,
                                std::source_location where = std::source_location::current());
[[noreturn]] void Halt(int code);
[[noreturn]] void Halt(int code, const ErrorCause& cause);

// Raises the pending I/O error, if any, as a run-time error at the caller,
// with the cause recorded with it.
void IOCheck(std::source_location where = std::source_location::current());

// Fetches and clears the pending I/O error ({$I-} ... IOResult), and its cause.
int IOResult();

// Records an error unless one is already pending: the first error is the one
// reported, and so is its cause.
void SetInOutRes(dos::DosCode code);
void SetInOutRes(dos::DosCode code, const ErrorCause& cause);

// The line the exit sequence writes: "Runtime error NNN at SSSS:OOOO." and
// the line end it is given (CR LF or LF).
struct RunErrorLine {
  char text[40];
  int length;
};
RunErrorLine FormatRunError(int code, std::uint32_t place, std::string_view lineEnd);

}  // namespace rtl
