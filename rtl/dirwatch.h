// Sleeping until the lock file changes, rather than looking again and again:
// the lock wait watches the directory of the lock file and sleeps until an
// entry of the lock's name (in any case) is created, deleted or renamed (the
// holder's UnLockFile, the next holder's LockFile), and looks again then.
// Other programs' files beside it do not wake the wait, and a directory
// where files come and go all the time wakes it at most every few
// milliseconds.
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

// Watches for entries named like name's last component in the directory
// that holds name, and forgets the changes seen so far; false when there is
// no watch to be had (the directory is missing, or the system gives none).
bool WatchDirectoryOf(const String& name);

// What ended a sleep.
enum class Woken {
  TimeUp,       // the time passed, a Ctrl-C, or no watch: look again
  NameChanged,  // an entry of the watched name was created (or events were lost)
  NameGone,     // the entry of the watched name was deleted or renamed away
};

// Sleeps until the watched name changes, or ms milliseconds pass; a Ctrl-C
// ends it early. Without a watch it is SleepMs(ms). Never returns for a
// change sooner than kQuietGapMs after its last return for one.
Woken SleepUntilChange(int ms);

inline constexpr int kQuietGapMs = 4;

// Tests that drive the clock themselves turn the watch off, so every wait
// goes through the sleep they replaced.
void SetDirWatchForTest(bool available);

}  // namespace rtl
