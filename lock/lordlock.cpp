#include "lock/lordlock.h"

#include "lock/lockclaim.h"
#include "lock/lockname.h"
#include "rtl/ctrlbreak.h"
#include "rtl/dosentry.h"
#include "rtl/dosfile.h"
#include "rtl/runerror.h"
#include "rtl/ticks.h"

namespace lordlock {
namespace {

namespace dos = rtl::dos;

// Between two looks at the lock file the wait sleeps this long: short enough
// to follow the holder's UnLockFile closely, long enough to leave the
// processor to the holder and to every other node on the machine.
constexpr int kPollMs = 1;

// Measured as a difference, so a wrap of the count cannot stall the wait.
bool Outlasted(std::int32_t Seconds) {
  const auto waited = static_cast<std::int32_t>(
      static_cast<std::uint32_t>(rtl::TicksSinceMidnight()) - static_cast<std::uint32_t>(Seconds));
  return waited >= kStaleTicks;
}

// Deletes a stale lock file as EraseFile does, except that one its holder
// removed in the very moment is no error: the lock is free either way.
void TakeOver(const rtl::String& lockName) {
  if (!Exist(lockName)) return;
  const int deleted = dos::Delete(lockName);
  if (deleted == dos::kFileNotFound) return;
  rtl::SetInOutRes(deleted);
  rtl::IOCheck();
}

// The lock file the wait has been watching. A lock that changes hands is a
// different file each time, and only one that stays put may be taken over.
struct Watched {
  bool seen = false;
  dos::EntryIdentity entry;
};

}  // namespace

bool Exist(rtl::String file_name) {
  dos::Handle handle = dos::kNoHandle;
  const int opened = dos::OpenRead(file_name, handle);
  // The open runs with the I/O check suspended: its failure is the answer.
  rtl::SetInOutRes(opened);
  if (rtl::IOResult() != 0) return false;
  rtl::SetInOutRes(dos::Close(handle));
  rtl::IOCheck();
  return true;
}

void EraseFile(rtl::String FileName) {
  if (!Exist(FileName)) return;
  rtl::SetInOutRes(dos::Delete(FileName));
  rtl::IOCheck();
}

void LockFile(rtl::String FileName) {
  const rtl::String lockName = LockName(FileName);
  std::int32_t Seconds = rtl::TicksSinceMidnight();
  Watched watched;
  for (;;) {
    rtl::CheckBreakInFileOp();
    if (!Exist(lockName)) {
      if (ClaimLock(lockName) == Claim::Held) return;
      // Another program took the lock first: its lock file is a fresh one,
      // and the holder gets the whole timeout.
      Seconds = rtl::TicksSinceMidnight();
      watched.seen = false;
      rtl::SleepMs(kPollMs);
      continue;
    }
    dos::EntryIdentity entry;
    const bool identified = dos::IdentityOf(lockName, entry);
    if (identified && watched.seen && entry == watched.entry) {
      if (Outlasted(Seconds)) {
        TakeOver(lockName);
        continue;
      }
    } else if (identified) {
      if (watched.seen) Seconds = rtl::TicksSinceMidnight();
      watched = Watched{true, entry};
    }
    rtl::SleepMs(kPollMs);
  }
}

void UnLockFile(rtl::String FileName) { EraseFile(LockName(FileName)); }

}  // namespace lordlock
