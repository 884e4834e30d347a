// What a running child is doing, as /proc shows it: the events a test waits
// for before it acts on a run.
#pragma once

#include <sys/types.h>

namespace testsupport {

// True while the child has not ended (it is not reaped by this).
bool StillRunning(pid_t pid);

// True once the child sleeps in a write or in a wait for room to write (a
// write that goes on without sleeping does not count).
bool StuckOnOutput(pid_t pid);

// True once the child has a directory watch, that is, it waits for a lock.
bool WatchingALock(pid_t pid);

// True once the child is stopped (by SIGSTOP or a stop of the terminal).
bool Stopped(pid_t pid);

}  // namespace testsupport
