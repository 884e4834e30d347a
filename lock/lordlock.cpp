#include "lock/lordlock.h"

#include <utility>

#include "lock/lockclaim.h"
#include "lock/lockname.h"
#include "rtl/before_wait.h"
#include "rtl/ctrlbreak.h"
#include "rtl/dirwatch.h"
#include "rtl/dosentry.h"
#include "rtl/dosfile.h"
#include "rtl/runerror.h"
#include "rtl/ticks.h"

namespace lordlock {
namespace {

namespace dos = rtl::dos;

// Between two looks at the lock file the wait sleeps, leaving the processor
// to the holder and to every other node on the machine. Watching the lock
// file, it wakes as soon as the holder's UnLockFile removes it, and looks
// again at the latest after kWatchedPollMs for what the watch
// cannot see (a program on another machine, the timeout). Without a watch it
// looks every kPollMs, still close behind the holder. A look costs near a
// tenth of a millisecond of CPU, so looks every 20 ms keep a stale wait of
// 3 s well under 1% of a core, and the takeover at most 20 ms (under half a
// tick) late.
constexpr int kWatchedPollMs = 20;
constexpr int kPollMs = 1;

// True when the watch saw the lock file go: the next step is the creation.
bool PauseSawLockGo(bool watched) {
  return rtl::SleepUntilChange(watched ? kWatchedPollMs : kPollMs) == rtl::Woken::NameGone;
}

// Measured as a difference, so a wrap of the count cannot stall the wait.
std::int32_t TicksSince(std::int32_t start) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(rtl::TicksSinceMidnight()) -
                                   static_cast<std::uint32_t>(start));
}

bool Outlasted(std::int32_t timeoutStart) { return TicksSince(timeoutStart) >= kStaleTicks; }

// The lock went from holder to holder for the whole bound: give up, with
// every lock file left as it is.
void GiveUpIfWaitedTooLong(const rtl::String& lockName, std::int32_t callStart) {
  if (TicksSince(callStart) >= kMostWaitTicks) rtl::RaiseRunError(dos::kAccessDenied, StayedTaken(lockName));
}

// Out of descriptors: whether a regular file stands at the name, with the
// failure of that look as the run-time error.
bool StandsWithoutOpening(const rtl::String& name) {
  bool stands = false;
  rtl::SetInOutRes(dos::RegularFileStands(name, stands), rtl::CauseInFile(name));
  rtl::IOCheck();
  return stands;
}

// Deletes a stale lock file as EraseFile does, except that one its holder
// removed in the very moment is no error: the lock is free either way.
void TakeOver(const rtl::String& lockName) {
  if (!Exist(lockName)) return;
  const dos::DosCode deleted = dos::Delete(lockName);
  if (deleted == dos::kFileNotFound) return;
  rtl::SetInOutRes(deleted, rtl::CauseInFile(lockName));
  rtl::IOCheck();
}

// What one pass found at the lock name: looked up once, whatever its case,
// so that the steps after it take the file's own name and find it at once.
struct Look {
  bool stands = false;
  rtl::String name;  // the lock file's own name; the lock name when none stands
  dos::EntryIdentity entry;
};

Look LookAt(const rtl::String& lockName) {
  Look look;
  look.name = lockName;
  look.stands = dos::FindEntry(lockName, look.name, look.entry);
  return look;
}

// The lock file the wait has in sight. A lock that changes hands is a
// different file each time, and only one that stays put may be taken over.
struct InSight {
  bool known = false;
  dos::EntryIdentity entry;
};

// Follows the lock file in sight: a different one than last time restarts
// the timeout, and true means the same one has stood for all of it.
bool StoodForTheTimeout(const Look& look, InSight& inSight, std::int32_t& timeoutStart) {
  if (inSight.known && look.entry == inSight.entry) return Outlasted(timeoutStart);
  if (inSight.known) timeoutStart = rtl::TicksSinceMidnight();
  inSight = InSight{true, look.entry};
  return false;
}

}  // namespace

bool Exist(rtl::String file_name) {
  dos::Handle handle = dos::kNoHandle;
  const dos::DosCode opened = dos::OpenRead(file_name, handle);
  if (opened == dos::kTooManyOpenFiles) return StandsWithoutOpening(file_name);
  // The open runs with the I/O check suspended: its failure is the answer.
  rtl::SetInOutRes(opened);
  if (rtl::IOResult() != 0) return false;
  rtl::SetInOutRes(dos::Close(handle), rtl::CauseInFile(file_name));
  rtl::IOCheck();
  return true;
}

void EraseFile(rtl::String FileName) {
  if (!Exist(FileName)) return;
  rtl::SetInOutRes(dos::Delete(FileName), rtl::CauseInFile(FileName));
  rtl::IOCheck();
}

void LockFile(rtl::String FileName) {
  const rtl::String lockName = LockName(FileName);
  // The clock is first read where the first pass has not won the lock, so
  // that a free lock costs no reading of it. Both bounds stay as they were
  // to the tick: nothing on the first pass reads the count (its claim, when
  // lost, reads the clock afresh as before), and the first pass neither
  // sleeps nor waits, so it lasts a look and a creation, far below the
  // 55 ms of a tick. Under the tests' clock, which moves only in the wait's
  // sleeps, the count is the one the call's start would have read; on the
  // real clock it is a tick more only where a tick ends within that pass,
  // no more than the lateness every later check has anyway, a check coming
  // only once a pass, up to 20 ms after its tick. (A first pass that itself
  // outlasts the bound, on a file system hung for 30 seconds, now waits the
  // bound once more instead of giving up at once.)
  std::int32_t callStart = 0;
  // The tick count the stale timeout of the lock file in sight counts from.
  std::int32_t timeoutStart = 0;
  InSight inSight;
  bool waiting = false;
  bool watched = false;
  bool lockWentAway = false;
  for (;;) {
    rtl::CheckBreakInFileOp();
    const bool wentAway = std::exchange(lockWentAway, false);
    // Right after the lock file went, the creation comes first.
    const Look look = wentAway ? Look{} : LookAt(lockName);
    // Only a wait pays for the watch. It is made before the file is opened
    // to see that it stands, so a change between that look and the sleep
    // still ends the sleep.
    if (waiting && !wentAway) watched = look.stands && rtl::WatchEntry(look.name);
    if (wentAway || !look.stands || !Exist(look.name)) {
      if (ClaimLock(lockName) == Claim::Held) return;
      // Another program took the lock first: its lock file is a fresh one,
      // and the holder gets the whole timeout.
      timeoutStart = rtl::TicksSinceMidnight();
      inSight.known = false;
      if (wentAway) continue;  // look at the winner's lock file, watching it
    } else if (StoodForTheTimeout(look, inSight, timeoutStart)) {
      TakeOver(look.name);
      continue;
    }
    if (!waiting) {
      // The first pass found the lock taken: the call's count starts here,
      // and so does the timeout of the lock file it has in sight.
      callStart = rtl::TicksSinceMidnight();
      if (inSight.known) timeoutStart = callStart;
    }
    GiveUpIfWaitedTooLong(lockName, callStart);
    if (!waiting) {
      // The first pass that finds the lock taken: look again, watching.
      waiting = true;
      rtl::BeforeWait();  // the screen is complete before the run sleeps
      continue;
    }
    lockWentAway = PauseSawLockGo(watched);
  }
}

void UnLockFile(rtl::String FileName) { EraseFile(LockName(FileName)); }

rtl::ErrorCause StayedTaken(const rtl::String& lockName) {
  rtl::ErrorCause cause = rtl::CauseInFile(lockName);
  cause.reason = kLockStayedTaken;
  return cause;
}

}  // namespace lordlock
