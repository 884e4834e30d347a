// The queue of the runs that wait for the lock files of one directory, kept
// by the system: a lock of the system's own, which it gives to one waiter at
// a time and takes back from a run that ends, however it ends. A run that
// finds a lock file of the directory taken joins the queue, and leaves it
// once it has removed its own lock file again, so the runs behind it sleep
// in the system until their turn instead of all waking at every hand-off;
// only the run at the head watches the lock file.
//
// The queue only orders the runs that join it. The lock file stays the lock:
// a program that does not join (another of the add-on's programs) creates
// and removes it as before, and the run at the head waits for it as for any
// holder. A directory whose system gives no queue (a file system without
// such locks) leaves every run to the lock file alone.
//
// On POSIX the queue is an flock(2) of the directory, on Windows a named
// mutex of the directory's identity.
#pragma once

#include "rtl/bstring.h"
#include "rtl/dosfile.h"

namespace rtl {

// A run's place in a queue, open until LeaveQueue.
using QueuePlace = dos::Handle;
inline constexpr QueuePlace kNoPlace = dos::kNoHandle;

// The place in the queue of the directory lockName lies in; kNoPlace where
// the directory gives none.
QueuePlace JoinQueue(const String& lockName);

enum class Turn {
  Taken,   // the run is at the head until it leaves
  NotYet,  // the time passed, or a Ctrl-C came
  None,    // the queue failed: the run goes by the lock file alone
};

// Waits up to ms milliseconds for the turn (0: takes it only if it is free).
// A Ctrl-C ends the wait early.
Turn TakeTurn(QueuePlace place, int ms);

// Leaves the queue, handing the turn on if the run has it; nothing for
// kNoPlace.
void LeaveQueue(QueuePlace place);

}  // namespace rtl
