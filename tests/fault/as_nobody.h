// Runs as the user nobody, for the cases in which the earlier KORVELLA.DAT
// belongs to another user: root lays the add-on directory out and hands it
// over, and the program runs through setpriv. POSIX only.
#pragma once

#include <sys/types.h>

#include <optional>

#include "tests/fault/sample_addon.h"

namespace faulttool {

// The user id of nobody; nullopt when there is no such user. Safe while
// other threads look too.
std::optional<uid_t> NobodyUid();

// Root, setpriv and the user nobody are there.
bool RunsAsNobodyPossible();

// Gives the add-on directory to nobody (mode 0755) and root's earlier
// KORVELLA.DAT the mode datMode; false when it cannot.
bool HandToNobody(const SampleAddon& addon, mode_t datMode);

}  // namespace faulttool
