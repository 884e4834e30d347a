// LordLock: a shared data file is guarded by an empty lock file beside it.
//
// A program calls LockFile before it opens the data file and UnLockFile after
// its last read or write. Only the lock file's presence on disk counts for
// the other programs; this run also keeps what its own lock file is, so
// that it can tell when another program has taken its lock over (as stale)
// and then neither writes nor removes what is now that program's. Every
// failure of the creation, close or deletion of a lock file ends the run
// with a run-time error.
#pragma once

#include <cstdint>
#include <vector>

#include "rtl/bstring.h"
#include "rtl/doserror.h"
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
// be opened counts as absent. On Windows this is told from the directory's
// listing, without opening the file, so that no look ever keeps a lock file
// from being deleted (rtl::dos::FileOpensForReading). Out of descriptors the
// open tells nothing, so the entry itself answers (a regular file stands
// there), and a look that fails as well ends the run with its run-time error
// rather than calling a lock file absent.
bool Exist(rtl::String file_name);

// The cause with which a wait for lockName that hit kMostWaitTicks ends.
rtl::ErrorCause StayedTaken(const rtl::String& lockName);

// Deletes FileName if Exist finds it.
void EraseFile(rtl::String FileName);

// Waits until the lock file of FileName is absent or stale, then creates it
// and keeps what it is. The creation is exclusive: losing it to another
// program means waiting again. Every pass of the wait sleeps and checks the
// bound; the timeout counts from the call's start, starting again whenever
// the lock file in sight is a different one (the lock changed hands). Only
// a lock file that stays put for kStaleTicks is deleted, and only once: one
// that still stands after that (another program has it open, so its
// deletion is pending) is waited for like any other. When the watch on the
// lock file reports that it lost its name (the holder unlocked), the
// creation is tried at once, to win the gap before the next holder. A lock
// not won within kMostWaitTicks of the call's start ends the run with error
// 5 (access denied), no lock file broken. A Ctrl-C during the wait ends the
// run with 255.
//
// A run that finds the lock taken first waits its turn in the queue of the
// lock's directory (rtl/lock_queue.h), asleep behind the other runs of ours
// that wait there, so that only the run at its head watches the lock file;
// it keeps its place until UnLockFile, and the next run's turn comes when
// the lock file has gone. A run held up with the turn (the same lock file,
// or none, in sight for the whole timeout) is passed by: the waiter leaves
// the queue and waits by the lock file alone. A run that holds a lock
// already does not queue.
void LockFile(rtl::String FileName);

// Whether the run still holds the lock of FileName that its LockFile took:
// 0 when its lock file still stands, or when the run took no lock of it.
// Otherwise another program has taken it over: 5, with the cause recorded
// as the pending I/O error (a look that fails gives its own code). Asked by
// a replacement just before it takes the name (rtl::dos::CommitCheck).
rtl::dos::DosCode LockStillHeld(const rtl::String& FileName);

// Deletes the lock file of FileName. The run's own lock is removed only if
// its lock file still stands: when another program has taken it over, the
// run ends with error 5 and that program's lock file stays. A lock the run
// did not take is deleted whoever created it.
void UnLockFile(rtl::String FileName);

// What standard error says of a lock this run held and another program took.
inline constexpr const char* kLockTakenOver =
    "another program took this lock over as stale while this run held it; its files were "
    "left as that program has them";

// The lock files of the locks this run holds that still stand as its
// LockFile made them: what a run that ends now leaves on disk (a lock taken
// over is another program's, and not among them).
std::vector<rtl::String> LockFilesLeft();

// What standard error says of each, after a run-time error.
inline constexpr const char* kLockFileLeft =
    "the lock file is left behind; the next run takes it over after about 3 seconds";

// Tests: every lock this run holds is forgotten (their lock files stay).
void ForgetHeldLocksForTest();

}  // namespace lordlock
