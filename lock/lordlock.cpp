#include "lock/lordlock.h"

#include <algorithm>
#include <vector>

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

// A lock this run holds: the lock file its LockFile made, by its own name,
// and what that file is. Kept until UnLockFile removes it.
struct HeldLock {
  rtl::String name;
  dos::EntryIdentity made;
};
std::vector<HeldLock> heldLocks;

std::vector<HeldLock>::iterator HeldLockNamed(const rtl::String& lockName) {
  return std::find_if(heldLocks.begin(), heldLocks.end(),
                      [&](const HeldLock& held) { return held.name == lockName; });
}

void Hold(const rtl::String& lockName, const dos::EntryIdentity& made) {
  if (const auto held = HeldLockNamed(lockName); held != heldLocks.end()) heldLocks.erase(held);
  heldLocks.push_back(HeldLock{lockName, made});
}

// The I/O check of one step on a lock file.
void Checked(dos::DosCode code, const rtl::String& lockName) {
  rtl::SetInOutRes(code, rtl::CauseInFile(lockName));
  rtl::IOCheck();
}

rtl::ErrorCause TakenOver(const rtl::String& lockName) {
  rtl::ErrorCause cause = rtl::CauseInFile(lockName);
  cause.reason = kLockTakenOver;
  return cause;
}

// Whether the lock file the run made still stands at its name: false once
// another program has removed it (taking the lock over), whatever stands
// there now. A look that fails is 0 with its code in `failed`.
bool StillStands(const HeldLock& held, dos::DosCode& failed) {
  bool stands = false;
  dos::EntryIdentity now;
  failed = dos::IdentityAt(held.name, stands, now);
  return failed.ok() && stands && now == held.made;
}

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

// Deletes the stale lock file the look saw. One that went in the very
// moment is no error: the lock is free, or another waiter took it over
// first and its fresh lock file, now at the name, stays.
void TakeOver(const rtl::String& lockName, const dos::EntryIdentity& stale) {
  const dos::DosCode deleted = dos::DeleteIfStill(lockName, stale);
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
// different file each time, and only one that stays put may be taken over;
// one taken over that still stands is waited for, not deleted again.
struct InSight {
  bool known = false;
  dos::EntryIdentity entry;
  std::int32_t since = 0;  // the tick count its timeout counts from
  bool takenOver = false;
};

// Follows the lock file in sight: a different one than last time restarts
// the timeout, and true means the same one has stood for all of it and is
// yet to be taken over.
bool StoodForTheTimeout(const Look& look, InSight& inSight) {
  if (inSight.known && look.entry == inSight.entry) {
    return !inSight.takenOver && Outlasted(inSight.since);
  }
  inSight = InSight{true, look.entry, inSight.known ? rtl::TicksSinceMidnight() : inSight.since,
                    false};
  return false;
}

}  // namespace

bool Exist(rtl::String file_name) {
  bool opens = false;
  const dos::DosCode looked = dos::FileOpensForReading(file_name, opens);
  if (looked == dos::kTooManyOpenFiles) return StandsWithoutOpening(file_name);
  // The open runs with the I/O check suspended: its failure is the answer;
  // only the close of a file that opened is checked.
  rtl::SetInOutRes(looked, rtl::CauseInFile(file_name));
  rtl::IOCheck();
  return opens;
}

void EraseFile(rtl::String FileName) {
  if (!Exist(FileName)) return;
  rtl::SetInOutRes(dos::Delete(FileName), rtl::CauseInFile(FileName));
  rtl::IOCheck();
}

void LockFile(rtl::String FileName) {
  const rtl::String lockName = LockName(FileName);
  const std::int32_t callStart = rtl::TicksSinceMidnight();
  // The first lock file in sight counts its timeout from the call's start.
  InSight inSight{false, {}, callStart, false};
  bool waiting = false;
  // The first pass claims without looking first: a free lock costs one
  // creation. So does a pass right after the lock file was seen to go.
  bool claimNow = true;
  for (;;) {
    rtl::CheckBreakInFileOp();
    bool watched = false;
    if (claimNow) {
      dos::EntryIdentity made;
      if (ClaimLock(lockName, made) == Claim::Held) {
        Hold(lockName, made);
        return;
      }
      // Another program holds the lock, or has just won it: sleep first.
    } else {
      const Look look = LookAt(lockName);
      // Made before the file is opened to see that it stands, so a change
      // between that look and the sleep still ends the sleep.
      watched = look.stands && rtl::WatchEntry(look.name);
      if (!look.stands || !Exist(look.name)) {
        claimNow = true;  // free: the creation comes at once
        continue;
      }
      if (StoodForTheTimeout(look, inSight)) {
        TakeOver(look.name, look.entry);
        inSight.takenOver = true;
      }
    }
    GiveUpIfWaitedTooLong(lockName, callStart);
    if (!waiting) {
      waiting = true;
      rtl::BeforeWait();  // the screen is complete before the run sleeps
    }
    claimNow = PauseSawLockGo(watched);
  }
}

dos::DosCode LockStillHeld(const rtl::String& FileName) {
  const rtl::String lockName = LockName(FileName);
  const auto held = HeldLockNamed(lockName);
  if (held == heldLocks.end()) return dos::kOk;
  dos::DosCode failed;
  if (StillStands(*held, failed)) return dos::kOk;
  if (failed.failed()) {
    rtl::SetInOutRes(failed, rtl::CauseInFile(lockName));
    return failed;
  }
  rtl::SetInOutRes(dos::kAccessDenied, TakenOver(lockName));
  return dos::kAccessDenied;
}

void UnLockFile(rtl::String FileName) {
  const rtl::String lockName = LockName(FileName);
  const auto found = HeldLockNamed(lockName);
  if (found == heldLocks.end()) {
    EraseFile(lockName);
    return;
  }
  const HeldLock held = *found;
  heldLocks.erase(found);
  dos::DosCode failed;
  if (!StillStands(held, failed)) {
    Checked(failed, lockName);
    rtl::RaiseRunError(dos::kAccessDenied, TakenOver(lockName));
  }
  Checked(dos::Delete(held.name), lockName);
}

rtl::ErrorCause StayedTaken(const rtl::String& lockName) {
  rtl::ErrorCause cause = rtl::CauseInFile(lockName);
  cause.reason = kLockStayedTaken;
  return cause;
}

void ForgetHeldLocksForTest() { heldLocks.clear(); }

}  // namespace lordlock
