// Sleeping until a directory changes, rather than looking again and again:
// the lock wait sleeps until an entry beside the lock file is created,
// deleted or renamed (the holder's UnLockFile), and looks again then.
//
// A change made by a program on another machine (a network file system) is
// not seen, so every wait also ends after a short time, and where the
// system offers no watch at all it is a plain sleep.
//
// The program keeps one watch for its whole run and adds directories to it:
// taking a watch down can keep the caller waiting for a long while, which
// would come straight on top of every hand-off of a lock.
#pragma once

#include "rtl/bstring.h"

namespace rtl {

// Adds the directory that holds name to the watch and forgets the changes
// seen so far; false when there is no watch to be had (the directory is
// missing, or the system gives none).
bool WatchDirectoryOf(const String& name);

// Sleeps until a watched directory changes, or ms milliseconds pass; a
// Ctrl-C ends it early. Without a watch it is SleepMs(ms).
void SleepUntilChange(int ms);

// Tests that drive the clock themselves turn the watch off, so every wait
// goes through the sleep they replaced.
void SetDirWatchForTest(bool available);

}  // namespace rtl
