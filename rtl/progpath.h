// The running program's own full path (what DOS 3.0 stores behind the
// environment): the path the system records for it (/proc/self/exe on Linux,
// GetModuleFileNameW on Windows), empty where the system gives none. The
// system is asked once, at the first call; the run keeps that answer.
#pragma once

#include "rtl/bstring.h"

namespace rtl {

// The full path, or empty when the system gives none or it is longer than
// 255 characters.
String ProgramPath();
// True when the system gives a path too long for a string: the program has a
// directory, only no name for it here (unlike a system that gives no path).
bool ProgramPathTooLong();

// The run works on directory (a full name ending in its separator, as
// ResolveDirectory gives it) as if the program's file were there: the path
// becomes that directory and the program's DOS name.
void PlaceProgramIn(const String& directory);

// Holds the directory of the program's path for the rest of the run
// (rtl/held_directory.h): the add-on's files are worked on in the directory
// opened now. Nothing is held when the path is too long to name.
void HoldProgramDirectory();

// Tests set the path the program sees; an empty override is a real value.
// The clearing also forgets the system's answer, which is asked again.
void OverrideProgramPath(const String& path);
void ClearProgramPathOverride();

}  // namespace rtl
