// Taking a free lock: the step between seeing no lock file and holding one.
#pragma once

#include "rtl/bstring.h"
#include "rtl/dosentry.h"

namespace lordlock {

enum class Claim { Held, Lost };

// Creates lockName only if nothing stands at it. Held, with `made` the
// identity of the lock file just made, when it is this run's; Lost when
// another program created it first, or created the same name in another
// case meanwhile (then the file just made is deleted again): either way the
// caller waits again. An entry at the name that cannot be opened for
// reading (a directory, a dangling link, an unreadable file) would never go
// away by waiting, so it ends the run with error 5, as would every other
// failure of the creation.
Claim ClaimLock(const rtl::String& lockName, rtl::dos::EntryIdentity& made);

}  // namespace lordlock
