// What each system adds to the shared exit sequence (exitseq.cpp).
#pragma once

namespace rtl {

// Runs last, after the clean-ups and the run-time error line: on Windows a
// console window opened for this run alone waits for a key; elsewhere
// nothing.
void AfterExitSequence();

}  // namespace rtl
