// Output that never sits in a blocked write: the console's bytes and the
// plain text on standard output (the --help and --version texts, the
// run-time error line). A reader that stopped reading must not hold the run,
// not even the end that a Ctrl-C or a signal asks for.
#pragma once

#include <cstddef>
#include <string_view>

#include "rtl/doserror.h"

namespace rtl {

// After a Ctrl-C the ending run's output has this long in all to find room.
inline constexpr int kBreakGraceMs = 1000;

// Writes the bytes to standard stream fd (1 or 2). A wait for a reader to
// make room is one that a Ctrl-C and the end of the run cut short:
//   - normally it waits for room as long as the reader takes;
//   - once a Ctrl-C is pending or was pressed, it waits no longer than
//     kBreakGraceMs after the first such wait, then drops the rest;
//   - once OutputNeverWaits was called, it drops what does not fit at once.
// kOk when every byte went out or the rest was dropped for the ending run;
// else the DOS code of the failed write (Doing::Output).
dos::DosCode WriteOutput(int fd, const char* data, std::size_t count);

// How the bytes reach fd is decided now and kept for the rest of the run:
// every later WriteOutput to fd is then one plain write where the reader
// keeps up, through a descriptor of the program's own where one is needed
// (opened here, once). For the console's standard output, whose file does
// not change under the run; a negative fd keeps none. knownTerminal: the
// caller has found fd to be a terminal already, which is then not asked
// again. Windows writes the standard handles as they are and has nothing to
// keep.
void KeepOutputRoute(int fd, bool knownTerminal = false);

// From here on no output waits: the run is being ended from outside (a
// signal handler, the console's closing). Safe in a signal handler.
void OutputNeverWaits();

// WriteOutput to standard output; output the stream refuses (a closed pipe,
// a full disk) is dropped.
void WriteStdout(std::string_view text);

}  // namespace rtl
