/*
 * Passes a lock step's DOS code through the run-time's I/O check.
 */
#include "lock/lockcheck.h"

#include "rtl/runerror.h"

namespace lordlock {

void Checked(rtl::dos::DosCode code, const rtl::String& lockName, std::source_location where) {
  // Stored first, since IOCheck is handed only the place.
  rtl::SetInOutRes(code, rtl::CauseInFile(lockName));
  rtl::IOCheck(where);
}

}  // namespace lordlock
