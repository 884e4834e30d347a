#include "lock/lockclaim.h"

#include <source_location>

#include "rtl/dosentry.h"
#include "rtl/dosfile.h"
#include "rtl/runerror.h"

namespace lordlock {
namespace {

namespace dos = rtl::dos;

// The I/O check of one step on the lock file, reported at the step's own
// place.
void Checked(const rtl::String& lockName, dos::DosCode code,
             std::source_location where = std::source_location::current()) {
  if (code.failed()) rtl::SetInOutRes(code, rtl::CauseInFile(lockName));
  rtl::IOCheck(where);
}

// An entry at the lock file's name that is no lock file its holder removes.
void CheckedRefusal(const rtl::String& lockName, dos::DosCode code,
                    std::source_location where = std::source_location::current()) {
  rtl::ErrorCause cause = rtl::CauseInFile(lockName);
  if (code == dos::kAccessDenied) cause.reason = "stands where the lock file goes and is no lock file";
  if (code.failed()) rtl::SetInOutRes(code, cause);
  rtl::IOCheck(where);
}

// Why the entry that refused the creation is no lock file its holder will
// remove: 5 when it stands but cannot be opened for reading, another code
// when the look itself fails, 0 when it opens or has gone. The reason of the
// failed open tells an unopenable entry from a lock file deleted in between.
dos::DosCode RefusalOf(const rtl::String& lockName) {
  dos::Handle handle = dos::kNoHandle;
  const dos::DosCode opened = dos::OpenRead(lockName, handle);
  if (opened.ok()) {
    Checked(lockName, dos::Close(handle));
    return dos::kOk;
  }
  if (opened == dos::kFileNotFound || opened == dos::kPathNotFound) {
    return dos::IsDanglingLink(lockName) ? dos::kAccessDenied : dos::kOk;
  }
  return opened;
}

}  // namespace

Claim ClaimLock(const rtl::String& lockName) {
  dos::Handle handle = dos::kNoHandle;
  const dos::DosCode created = dos::CreateNew(lockName, handle);
  if (created == dos::kFileExists) {
    CheckedRefusal(lockName, RefusalOf(lockName));
    return Claim::Lost;
  }
  Checked(lockName, created);
  Checked(lockName, dos::Close(handle));
  // Names are found whatever their case, so a peer's korvella.cfx guards the
  // same file; the exclusive creation only made sure of our own spelling.
  if (dos::OtherCaseVariantExists(lockName)) {
    Checked(lockName, dos::Delete(lockName));
    return Claim::Lost;
  }
  return Claim::Held;
}

}  // namespace lordlock
