// Sleeping until the lock file changes, rather than looking again and again:
// the lock wait watches the lock file that stands in its way and sleeps
// until that file loses its name (the holder's UnLockFile deletes it, or the
// next holder renames its own over it), and looks again then. Only that one
// file is watched, so other programs' files coming and going beside it cost
// the wait nothing.
//
// A change made by a program on another machine (a network file system) is
// not seen, so every wait also ends after a short time, and where the
// system offers no watch at all it is a plain sleep.
//
// The program keeps one watch for its whole run and adds files to it; the
// system drops a file's watch by itself once the file is gone. Taking a
// watch down can keep the caller waiting for a long while, which would come
// straight on top of every hand-off of a lock.
#pragma once

#include "rtl/bstring.h"

namespace rtl {

// Watches the file that stands at name now (found whatever its case), and
// forgets the changes seen so far; false when nothing stands there or there
// is no watch to be had. Made before the look at the file, so a change
// between the look and the sleep still ends the sleep.
bool WatchEntry(const String& name);

// What ended a sleep.
enum class Woken {
  TimeUp,       // the time passed, a Ctrl-C, or no watch: look again
  NameChanged,  // the watched file changed, or events were lost: look again
  NameGone,     // the watched file lost its name: the lock may be free
};

// Sleeps until the watched file changes, or ms milliseconds pass; a Ctrl-C
// ends it early. Without a watch it is SleepMs(ms). Never returns for a
// change sooner than kQuietGapMs after its last return for one.
Woken SleepUntilChange(int ms);

inline constexpr int kQuietGapMs = 2;

// Tests that drive the clock themselves turn the watch off, so every wait
// goes through the sleep they replaced.
void SetDirWatchForTest(bool available);

}  // namespace rtl
