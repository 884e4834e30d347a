// What gives a terminal back at exit or a stop: its own colours, no scroll
// region, the cursor visible. The console renderer keeps it, as it knows
// whether it set a scroll region; the stop handler sends it too.
#pragma once

#include <string_view>

namespace rtl::console {

// Safe in a signal handler.
std::string_view TerminalRestoreSequence();

}  // namespace rtl::console
