#include "lock/lockclaim.h"

#include "lock/lockcheck.h"
#include "rtl/dosentry.h"
#include "rtl/dosfile.h"

namespace lordlock {
namespace {
namespace dos = rtl::dos;

// Why the entry that refused the creation is no lock file its holder will
// remove: 5 when it stands but cannot be opened for reading, another code
// when the look itself fails, 0 when it opens or has gone. The reason of the
// failed open tells an unopenable entry from a lock file deleted in between.
dos::DosCode RefusalOf(const rtl::String& lockName) {
  dos::Handle handle = dos::kNoHandle;
  const dos::DosCode opened = dos::OpenRead(lockName, handle);
  if (opened.ok()) {
    Checked(dos::Close(handle), lockName);
    return dos::kOk;
  }
  if (opened == dos::kFileNotFound || opened == dos::kPathNotFound) {
    return dos::IsDanglingLink(lockName) ? dos::kAccessDenied : dos::kOk;
  }
  return opened;
}

}  // namespace

Claim ClaimLock(const rtl::String& lockName, dos::EntryIdentity& made) {
  dos::Handle handle = dos::kNoHandle;
  const dos::DosCode created = dos::CreateNew(lockName, handle);
  if (created == dos::kFileExists) {
    Checked(RefusalOf(lockName), lockName);
    return Claim::Lost;
  }
  Checked(created, lockName);
  // What the lock file is, taken from the file itself before anyone else
  // can touch it: the run tells its own lock file by it later.
  const dos::DosCode known = dos::IdentityOfOpen(handle, made);
  Checked(dos::Close(handle), lockName);
  Checked(known, lockName);
  // Names are found whatever their case, so a peer's korvella.cfx guards the
  // same file; the exclusive creation only made sure of our own spelling.
  if (dos::OtherCaseVariantExists(lockName)) {
    Checked(dos::Delete(lockName), lockName);
    return Claim::Lost;
  }
  return Claim::Held;
}

}  // namespace lordlock
