// What a failure was about, carried from where it is raised to the end of
// the run, where the line on standard error tells the sysop why the run
// ended: the file the failed step named, the line of a text file being
// read, the value at fault, or words of its own.
#pragma once

#include <cstdint>

#include "rtl/bstring.h"

namespace rtl {

struct ErrorCause {
  String file;                    // empty: the step named no file
  std::uint32_t line = 0;         // the file's line, from 1; 0: no line is at fault
  String value;                   // the text at fault, shown quoted; empty: none
  const char* reason = nullptr;   // words that replace the error number's meaning
};

// The cause that names only a file.
inline ErrorCause CauseInFile(const String& file) { return ErrorCause{file, 0, {}, nullptr}; }

// The console's keys and screen, named in the place of a file.
inline const ErrorCause& CauseInStandardInput() {
  static const ErrorCause cause = CauseInFile("standard input");
  return cause;
}
inline const ErrorCause& CauseInStandardOutput() {
  static const ErrorCause cause = CauseInFile("standard output");
  return cause;
}

}  // namespace rtl
