// The one line on standard error that says why a run ended, written after
// the exit sequence's own output:
//   korvconv: FILE:LINE: "VALUE" REASON (run-time error N)
// with each part left out where the cause has none, and REASON the error
// number's meaning where the cause brings no words of its own. Bytes of a
// name or a value that are not printable ASCII are written as \xHH, so
// neither a configuration value nor a directory name can send a control
// byte to the terminal; a backslash stays as it is, so a DOS path reads as
// one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "rtl/error_cause.h"

namespace rtl {

// Room for a name of 4096 bytes and a value of 255, each byte escaped in
// four, and the words around them; a longer line is cut.
inline constexpr std::size_t kDiagnosticRoom = (4096 + 255) * 4 + 512;

struct DiagnosticLine {
  char text[kDiagnosticRoom];
  std::size_t length = 0;
  std::string_view view() const { return {text, length}; }
};

// What a DOS error code or run-time error number means, in a few words.
std::string_view MeaningOf(int code);

// The parts of the line; empty ones are left out.
struct DiagnosticParts {
  std::string_view file;
  std::uint32_t line = 0;
  std::string_view value;
  std::string_view reason;  // empty: the meaning of code
  int code = 0;             // the run-time error; 0: an end that is none
};

// The parts a cause gives for a run that ended with run-time error `code`
// (0: an exit that is no run-time error, whose cause then says it all).
DiagnosticParts PartsOf(const ErrorCause& cause, int code);

// The line, ending in the system's line end.
DiagnosticLine FormatDiagnostic(std::string_view program, const DiagnosticParts& parts);

// Writes the line on standard error; what the stream refuses is dropped.
void WriteDiagnostic(const DiagnosticLine& line);
// Formats the line and writes it: the line's room stays in this call's own
// frame, not in the frame of a caller that runs the whole program.
void WriteDiagnostic(std::string_view program, const DiagnosticParts& parts);
// Writes a line of the program's own words (no control bytes) on standard
// error, with the system's line end.
void WriteErrorLine(std::string_view text);

}  // namespace rtl
