// Run-time errors and the I/O check of the DOS run-time.
//
// A failing file or console operation leaves its DOS error code in InOutRes
// and every later operation does nothing until the check runs; IOCheck then
// turns the code into a RunError that unwinds to the top of the program,
// where the exit sequence reports it. A routine can therefore be tested, or
// fuzzed, without ending the process.
#pragma once

#include <cstdint>
#include <exception>
#include <source_location>

#include "rtl/doserror.h"

namespace rtl {

// The pending I/O error code, 0 when none.
extern int InOutRes;

// The place of a failure, shown as SSSS:OOOO; derived from the call site so
// that the same place always gives the same code.
std::uint32_t PlaceOf(const std::source_location& where);

class RunError : public std::exception {
 public:
  RunError(int code, std::uint32_t place) : code_(code), place_(place) {}
  int code() const { return code_; }
  std::uint32_t place() const { return place_; }
  const char* what() const noexcept override { return "run-time error"; }

 private:
  int code_;
  std::uint32_t place_;
};

// Ends the run through the exit sequence with the given exit code (Halt).
class ProgramExit : public std::exception {
 public:
  explicit ProgramExit(int code) : code_(code) {}
  int code() const { return code_; }
  const char* what() const noexcept override { return "program exit"; }

 private:
  int code_;
};

[[noreturn]] void RaiseRunError(int code,
                                std::source_location where = std::source_location::current());
// A DOS code as the run-time error: its number is the exit code.
[[noreturn]] void RaiseRunError(dos::DosCode code,
                                std::source_location where = std::source_location::current());
[[noreturn]] void Halt(int code);

// Raises the pending I/O error, if any, as a run-time error at the caller.
void IOCheck(std::source_location where = std::source_location::current());

// Fetches and clears the pending I/O error ({$I-} ... IOResult).
int IOResult();

// Records an error unless one is already pending: the first error is the one
// reported.
void SetInOutRes(dos::DosCode code);

// The line the exit sequence writes: "Runtime error NNN at SSSS:OOOO." CR LF.
struct RunErrorLine {
  char text[40];
  int length;
};
RunErrorLine FormatRunError(int code, std::uint32_t place);

}  // namespace rtl
