// The lock file of a data file lies beside it under the same name with its
// last character replaced by 'X': KORVELLA.CFG is guarded by KORVELLA.CFX.
#pragma once

#include "rtl/bstring.h"

namespace lordlock {

// The lock name of FileName, kept exactly as given otherwise (directory and
// case included). A name that is empty or already ends in X or x has no
// lock file of its own beside it, so it ends the run with error 102 (file
// not named) rather than locking the data file itself.
rtl::String LockName(rtl::String FileName);

}  // namespace lordlock
