/*
 * Defines the unit's shared variables and a start-up that resets them without freeing anything.
 */
#include "spawn/exec.h"

namespace spawn {

SpawnCheckFn spawn_check = nullptr;
const char* const* envptr = nullptr;
int envcnt = 0;
rtl::String cmdpath;

void ExecStartup() {
  spawn_check = nullptr;
  envptr = nullptr;
  envcnt = 0;
  cmdpath.clear();
}

}  // namespace spawn
