// LordLock: a shared data file is guarded by an empty lock file beside it.
//
// A program calls LockFile before it opens the data file and UnLockFile after
// its last read or write. Only the lock file's presence on disk counts; the
// unit keeps nothing in memory. Every failure of the creation, close or
// deletion of a lock file ends the run with a run-time error.
#pragma once

#include <cstdint>

#include "rtl/bstring.h"
#include "rtl/error_cause.h"

namespace lordlock {

// A lock file that stays put this many timer ticks (about 3 seconds) is
// taken to be left behind by a program that ended while holding it.
inline constexpr std::int32_t kStaleTicks = 55;

// However often the lock changes hands, a LockFile call waits no longer
// than this many timeout periods in all (550 ticks, about 30 seconds): peers
// that pass the lock between them without a gap must not keep the run
// waiting for ever.
inline constexpr std::int32_t kMostWaitPeriods = 10;
inline constexpr std::int32_t kMostWaitTicks = kStaleTicks * kMostWaitPeriods;
// What the run-time error of such a wait says of the lock file.
inline constexpr const char* kLockStayedTaken =
    "the lock stayed taken by other programs for the whole 30-second wait";

// True when file_name opens for reading (not the library's Exist, which
// searches the directory and opens nothing); a directory or a name that cannot
// be opened counts as absent. Out of descriptors the open tells nothing, so
// the entry itself answers (a regular file stands there), and a look that
// fails as well ends the run with its run-time error rather than calling a
// lock file absent.
bool Exist(rtl::String file_name);

// The cause with which a wait for lockName that hit kMostWaitTicks ends.
rtl::ErrorCause StayedTaken(const rtl::String& lockName);

// Deletes FileName if Exist finds it.
void EraseFile(rtl::String FileName);

// Waits until the lock file of FileName is absent or stale, then creates it.
// The creation is exclusive: losing it to another program means waiting
// again. The wait sleeps between looks, and the timeout counts from the
// call's start, starting again whenever the lock file in sight is a
// different one (the lock changed hands) or the creation was lost; only a
// lock file that stays put for kStaleTicks is deleted. When the watch on
// the lock file reports that it lost its name (the holder unlocked), the
// creation is tried at once, to win the gap before the next holder. A lock not won within kMostWaitTicks
// of the call's start ends the run with error 5 (access denied), no lock
// file broken. A Ctrl-C during the wait ends the run with 255.
void LockFile(rtl::String FileName);

// Deletes the lock file of FileName, whoever created it.
void UnLockFile(rtl::String FileName);

}  // namespace lordlock
