// The add-on's directory, opened once at the start of the run and held
// until its end: every later step on a file in it is taken in the
// directory opened then, whatever becomes of its name meanwhile (renamed
// away, a link to another directory put in its place). The screen and the
// messages still name the directory as the user named it.
//
// On POSIX the run's working directory becomes the directory held, and
// every name in it goes to the system relative to it (posix/held_directory.h);
// on Windows the directory is held open without delete sharing, so that it
// cannot be renamed away while the run lasts.
#pragma once

#include "rtl/bstring.h"

namespace rtl {

// Opens `directory` (a full name ending in its separator, as
// ResolveDirectory gives it, or the directory part of the program's path;
// empty for the current directory, which needs no holding) and holds it.
// A directory that cannot be opened is not held: its names then go to the
// system as they are, and the steps on them fail as they would. As root the
// run ends with the failure as a run-time error instead, since a later step
// would walk the name again, when a link may stand there. As root, a
// symbolic link another user owns on the way is not followed: the run ends
// with run-time error 5, naming it and its owner.
void HoldDirectory(const String& directory);

// Tests: the directory held is let go of, and names go to the system as
// they are again (the test puts its own working directory back).
void LetGoOfHeldDirectoryForTest();

}  // namespace rtl
