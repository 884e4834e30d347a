// What happens before the run waits on another program (a lock held by
// another node): the console fills it, so the screen is complete while the
// run sleeps, without the waiting unit knowing about the screen.
#pragma once

namespace rtl {

using BeforeWaitFn = void (*)();

// Replaces what BeforeWait does; nullptr for nothing.
void SetBeforeWait(BeforeWaitFn fn);

// Called by a unit that is about to wait.
void BeforeWait();

}  // namespace rtl
