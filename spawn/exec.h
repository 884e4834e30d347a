// The program-spawning unit. The converter runs no child program; only the
// unit's start-up belongs to it, which clears the unit's own variables.
// It stays, small as it is, because the program starts each of its units in
// turn and this one's start-up is one of those steps.
#pragma once

#include "rtl/bstring.h"

namespace spawn {

using SpawnCheckFn = bool (*)(int phase);

extern SpawnCheckFn spawn_check;  // hook asked before and after a child runs
extern const char* const* envptr; // environment handed to a child
extern int envcnt;                // entries in envptr
extern rtl::String cmdpath;       // the command processor's path

void ExecStartup();

}  // namespace spawn
