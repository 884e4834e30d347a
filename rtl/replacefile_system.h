// What the shared half of a replacement (replacefile.cpp) and each system's
// half say to each other.
//
// The shared half owns the temporary file's name (".korvconv-" and 12
// random letters and digits, ".tmp", beside the file it replaces), the loop
// that creates it under a new name until one is free, the record the exit
// sequence reads to remove it if the run ends before the replacement is
// done, and the state checks of the public calls. Each system brings the
// calls that touch its files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "rtl/replacefile.h"

namespace rtl::dos {

inline constexpr std::size_t kTempSuffixLength = 12;

// Whether a name (a last component) is that of a replacement's temporary file.
bool IsTemporaryFileName(std::string_view name);

// --- The shared half, for the systems' halves ---

// Creates r's temporary file beside r.target under a fresh name, with the
// mode `mode` where the system keeps modes, open for writing in r.handle and
// known to the exit sequence; 0 or a DOS error code (r.temp then empty).
DosCode CreateTemp(Replacement& r, std::uint32_t mode);
// Closes r's handle, if open, and removes its temporary file, if any.
void DropTemp(Replacement& r);
// The temporary file took the target's name: nothing is left to remove.
void TempTookName(Replacement& r);
// r's check, asked right before the name is taken; 0 without one.
DosCode CheckBeforeCommit(const Replacement& r);

// --- Each system's half ---

// Random bytes for a name; from the system's randomness where it can.
void TempNameRandom(unsigned char (&random)[kTempSuffixLength]);
// Creates and opens for writing the new file `path`, which must not exist
// yet, and marks it as a live run's own, so that no other run's sweep
// removes it. kFileExists when the name is taken (or the file was swept
// away before it was marked): the loop tries another name.
DosCode OpenNewTemp(const char* path, std::uint32_t mode, Handle& out);
// Closes the handle of a replacement that is given up: nothing of it counts
// any more, so nothing is reported.
void CloseGivenUp(Handle h);
// Removes the temporary file by name in the run's own course; false when
// it could not be removed.
bool RemoveTemp(const char* path);
// Removes a file by name, at once and safely inside a signal handler (or
// the console's handler thread on Windows).
void RemoveFileNow(const char* path);

// The system's half of the public calls; r is not Idle for Write and Commit.
// BeginOnSystem sets r.target to the name under which an earlier entry of
// `name` stands (ResolveName), the name itself where none does.
DosCode BeginOnSystem(const String& name, Replacement& r);
DosCode WriteOnSystem(Replacement& r, const void* buf, std::size_t count);
DosCode CommitOnSystem(Replacement& r);
// Removes, from the directory `dir` ("" for the current one), the regular
// files named like a replacement's temporary file whose runs are gone. A
// file a live run still holds is left, and so is one whose state cannot be
// told. Failures are passed over: what stays is only a leftover.
void RemoveStaleTemporaryFiles(std::string_view dir);

}  // namespace rtl::dos
