#include "lock/lordlock.h"

#include <algorithm>
#include <vector>

#include "lock/lockcheck.h"
#include "lock/lockclaim.h"
#include "lock/lockname.h"
#include "rtl/before_wait.h"
#include "rtl/ctrlbreak.h"
#include "rtl/dirwatch.h"
#include "rtl/dosentry.h"
#include "rtl/dosfile.h"
#include "rtl/lock_queue.h"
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
// what that file is, and the run's place at the head of the directory's
// queue (none when it holds the lock without one). Kept until UnLockFile
// removes it.
struct HeldLock {
  rtl::String name;
  dos::EntryIdentity made;
  rtl::QueuePlace place = rtl::kNoPlace;
};
std::vector<HeldLock> heldLocks;

std::vector<HeldLock>::iterator HeldLockNamed(const rtl::String& lockName) {
  return std::find_if(heldLocks.begin(), heldLocks.end(),
                      [&](const HeldLock& held) { return held.name == lockName; });
}

void Hold(const rtl::String& lockName, const dos::EntryIdentity& made, rtl::QueuePlace place) {
  if (const auto held = HeldLockNamed(lockName); held != heldLocks.end()) {
    // Locked again before its UnLockFile: the place the run had stays its
    // own until then (a run that holds a lock joins no queue).
    if (place == rtl::kNoPlace) place = held->place;
    heldLocks.erase(held);
  }
  heldLocks.push_back(HeldLock{lockName, made, place});
}

// A place in the queue, left when this ends unless a held lock took it.
class Place {
 public:
  explicit Place(rtl::QueuePlace place) : place_(place) {}
  ~Place() { Leave(); }
  Place(const Place&) = delete;
  Place& operator=(const Place&) = delete;

  rtl::QueuePlace get() const { return place_; }
  void Leave() {
    rtl::LeaveQueue(place_);
    place_ = rtl::kNoPlace;
  }
  rtl::QueuePlace Release() {
    const rtl::QueuePlace place = place_;
    place_ = rtl::kNoPlace;
    return place;
  }

 private:
  rtl::QueuePlace place_;
};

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
  Checked(dos::RegularFileStands(name, stands), name);
  return stands;
}

// Deletes the stale lock file the look saw. One that went in the very
// moment is no error: the lock is free, or another waiter took it over
// first and its fresh lock file, now at the name, stays.
void TakeOver(const rtl::String& lockName, const dos::EntryIdentity& stale) {
  const dos::DosCode deleted = dos::DeleteIfStill(lockName, stale);
  if (deleted != dos::kFileNotFound) Checked(deleted, lockName);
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

// What one LockFile call knows while it waits.
struct Wait {
  // The first lock file in sight counts its timeout from the call's start.
  explicit Wait(std::int32_t start) : callStart(start), inSight{false, {}, start, false} {}

  std::int32_t callStart;
  InSight inSight;
  bool slept = false;

  void BeforeSleep() {
    if (slept) return;
    slept = true;
    rtl::BeforeWait();  // the screen is complete before the run sleeps
  }
};

// What stands at the lock name as the queue's wait sees it: the entry of
// exactly that name (one look, no listing), or none; a look that fails sees
// none.
struct Standing {
  bool stands = false;
  dos::EntryIdentity entry;

  friend bool operator==(const Standing&, const Standing&) = default;
};

Standing StandingAt(const rtl::String& lockName) {
  Standing now;
  if (dos::IdentityAt(lockName, now.stands, now.entry).failed()) now = Standing{};
  return now;
}

// How long the queue's wait sleeps at most: until what it saw at `since`
// has stood for the timeout, or the call's bound.
int MsUntilItCouldBeStale(std::int32_t since, std::int32_t callStart) {
  const std::int32_t stale = kStaleTicks - TicksSince(since);
  const std::int32_t bound = kMostWaitTicks - TicksSince(callStart);
  return rtl::MsOfTicks(std::max(1, std::min(stale, bound)));
}

// Waits for the run's turn in the queue of the lock's directory, asleep
// until the run ahead leaves it. The lock name is looked at only when what
// was seen there could have stood for the timeout: the same lock file, or
// none, all that while means that the run ahead is held up (stopped, or
// hung on a share) with the turn, and this run leaves the queue to go by the
// lock file alone, as every run would without a queue. On the way out
// `wait` has in sight the lock file last seen, counting from when it was
// first seen. True when the turn came after a sleep: the run ahead has just
// let the lock go.
bool WaitForTheTurn(Place& place, const rtl::String& lockName, Wait& wait) {
  rtl::Turn turn = rtl::TakeTurn(place.get(), 0);
  const bool queued = turn == rtl::Turn::NotYet;
  if (queued) {
    Standing seen = StandingAt(lockName);
    std::int32_t since = wait.callStart;
    for (;;) {
      rtl::CheckBreakInFileOp();
      GiveUpIfWaitedTooLong(lockName, wait.callStart);
      wait.BeforeSleep();
      turn = rtl::TakeTurn(place.get(), MsUntilItCouldBeStale(since, wait.callStart));
      if (turn != rtl::Turn::NotYet) break;
      const Standing now = StandingAt(lockName);
      if (now != seen) {
        seen = now;
        since = rtl::TicksSinceMidnight();
      } else if (Outlasted(since)) {
        turn = rtl::Turn::None;
        break;
      }
    }
    wait.inSight = seen.stands ? InSight{true, seen.entry, since, false}
                               : InSight{false, {}, rtl::TicksSinceMidnight(), false};
  }
  if (turn != rtl::Turn::Taken) place.Leave();
  return queued && turn == rtl::Turn::Taken;
}

// Waits until the lock file is absent or stale, then creates it: `made` is
// what the new lock file is. The first pass claims at once when `claimNow`
// (the lock may have just gone free), and otherwise looks first.
void WaitForTheLockFile(const rtl::String& lockName, Wait& wait, dos::EntryIdentity& made,
                        bool claimNow) {
  for (;;) {
    rtl::CheckBreakInFileOp();
    bool watched = false;
    if (claimNow) {
      if (ClaimLock(lockName, made) == Claim::Held) return;
      // Another program holds the lock, or has just won it: its lock file is
      // watched at once and looked at after the sleep, unless it goes first.
      watched = rtl::WatchEntry(lockName);
    } else {
      const Look look = LookAt(lockName);
      // Made before the file is opened to see that it stands, so a change
      // between that look and the sleep still ends the sleep.
      watched = look.stands && rtl::WatchEntry(look.name);
      if (!look.stands || !Exist(look.name)) {
        claimNow = true;  // free: the creation comes at once
        continue;
      }
      if (StoodForTheTimeout(look, wait.inSight)) {
        TakeOver(look.name, look.entry);
        wait.inSight.takenOver = true;
      }
    }
    GiveUpIfWaitedTooLong(lockName, wait.callStart);
    wait.BeforeSleep();
    claimNow = PauseSawLockGo(watched);
  }
}

}  // namespace

bool Exist(rtl::String file_name) {
  bool opens = false;
  const dos::DosCode looked = dos::FileOpensForReading(file_name, opens);
  if (looked == dos::kTooManyOpenFiles) return StandsWithoutOpening(file_name);
  // The open runs with the I/O check suspended: its failure is the answer;
  // only the close of a file that opened is checked.
  Checked(looked, file_name);
  return opens;
}

void EraseFile(rtl::String FileName) {
  if (!Exist(FileName)) return;
  Checked(dos::Delete(FileName), FileName);
}

void LockFile(rtl::String FileName) {
  const rtl::String lockName = LockName(FileName);
  Wait wait(rtl::TicksSinceMidnight());
  // A free lock costs one creation.
  dos::EntryIdentity made;
  if (ClaimLock(lockName, made) == Claim::Held) {
    Hold(lockName, made, rtl::kNoPlace);
    return;
  }
  // Another program holds it: the run waits its turn in the queue of the
  // lock's directory, unless it holds a lock already (its own place would
  // stand in its way), and then for the lock file.
  Place place(heldLocks.empty() ? rtl::JoinQueue(lockName) : rtl::kNoPlace);
  const bool letGo = place.get() != rtl::kNoPlace && WaitForTheTurn(place, lockName, wait);
  WaitForTheLockFile(lockName, wait, made, letGo);
  Hold(lockName, made, place.Release());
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
  dos::DosCode failed;
  if (!StillStands(held, failed)) {
    heldLocks.erase(found);
    rtl::LeaveQueue(held.place);
    Checked(failed, lockName);
    rtl::RaiseRunError(dos::kAccessDenied, TakenOver(lockName));
  }
  // A lock file that cannot be deleted stays the run's, and is left behind.
  Checked(dos::Delete(held.name), lockName);
  heldLocks.erase(found);
  // The turn goes to the next run once the lock file has gone.
  rtl::LeaveQueue(held.place);
}

std::vector<rtl::String> LockFilesLeft() {
  std::vector<rtl::String> left;
  for (const HeldLock& held : heldLocks) {
    dos::DosCode failed;
    if (StillStands(held, failed)) left.push_back(held.name);
  }
  return left;
}

rtl::ErrorCause StayedTaken(const rtl::String& lockName) {
  rtl::ErrorCause cause = rtl::CauseInFile(lockName);
  cause.reason = kLockStayedTaken;
  return cause;
}

void ForgetHeldLocksForTest() {
  for (const HeldLock& held : heldLocks) rtl::LeaveQueue(held.place);
  heldLocks.clear();
}

}  // namespace lordlock
