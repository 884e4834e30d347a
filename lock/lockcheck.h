// The I/O check of one step on a lock file: a failure ends the run with its
// run-time error, the lock file as its cause, reported at the step's own
// place (its caller's), so that each step of the lock has an address of
// its own.
#pragma once

#include <source_location>

#include "rtl/bstring.h"
#include "rtl/doserror.h"

namespace lordlock {

void Checked(rtl::dos::DosCode code, const rtl::String& lockName,
             std::source_location where = std::source_location::current());

}  // namespace lordlock
