// What the shared fault seam (sys.cpp) gives each system's wrappers.
#pragma once

#include "rtl/sys.h"

namespace rtl::sys {

// Counts one call of op, raises the signal set for it, and says whether the
// injected fault strikes it; err is then the error the call must give.
bool FaultStrikes(Op op, int& err);

// The pause each file write makes first (SetWriteDelayMs); 0 for none.
int WriteDelayMs();

}  // namespace rtl::sys
