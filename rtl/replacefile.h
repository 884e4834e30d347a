// Replacing a file safely: the new contents go to a temporary file beside
// the old one, reach the disk, and only then take the old file's name, so a
// failure at any point leaves the earlier file, or none, never half of one.
//
// The temporary file is created exclusively (never through a link) under an
// unpredictable name and is removed by the exit sequence (a run-time error,
// Ctrl-C, a signal or console event that ends the run) if the run ends
// before the replacement is done; those of runs killed outright are removed
// by the next replacement in the directory. A run holds its own temporary
// file as live until it has taken the name, and that sweep leaves a live
// one: a run slowed down past the lock's stale timeout has lost its lock,
// not its file. The new file gets what the system keeps of the earlier one
// (each system's half says what) before it takes the name.
//
// Where a system cannot give a new file everything the earlier one has, it
// writes the earlier file in place, as a DOS program would: the new bytes
// are kept in memory and written over the old ones at the close, with the
// run's ending held off, so the file reads as the old one or the new one at
// every moment; a step that fails on the way puts the old bytes back.
//
// The states of a Replacement (StateOf), and what a signal handler, which
// runs the exit sequence and ends the run, may rely on in each:
//   Idle     nothing begun, or the replacement ended: it took the name,
//            failed or was abandoned. None of its files is open, and the
//            exit sequence has nothing of it to remove.
//   ToTemp   the temporary file is open and being written. Its name is known
//            to the exit sequence from before the file exists until it is
//            renamed or removed, so a handler removes it and the earlier
//            file stands untouched. The rename itself happens at most once:
//            a handler after it finds the name gone and removes nothing.
//   InPlace  the earlier file is open and still unchanged; the new bytes are
//            only in memory, so a handler leaves the old file whole. The
//            commit writes them over it with the terminating signals held:
//            a handler runs only once the file is the old or the new one.
// BeginReplace leads from Idle to ToTemp or InPlace (or leaves it Idle on a
// failure); ToTemp turns into InPlace where the name cannot be taken over;
// CommitReplace and AbandonReplace lead back to Idle. Writing to or
// committing an Idle replacement is refused with 103, file not open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "rtl/bstring.h"
#include "rtl/dosfile.h"

namespace rtl::dos {

inline constexpr int kTempPathMax = 320;

// Asked just before a replacement takes the name (the rename, or the write
// over the earlier file), with the name the replacement was begun for: 0
// lets it go on; any other code stops it, the earlier file stands untouched
// and that code is the commit's result (the check records its own cause as
// the pending I/O error). The step that guards the file, its lock, says
// whether the file is still the run's to write.
using CommitCheck = DosCode (*)(const String& name);

// A replacement carries all of its own state, from the step that begins it
// to the one that ends it; nothing of it is kept anywhere else.
struct Replacement {
  String target;                 // the name the new file takes (an earlier entry's own name)
  char temp[kTempPathMax] = {};  // the temporary file; empty when writing in place
  Handle handle = kNoHandle;     // the temporary file, or the earlier file in place
  // What a system that may write the earlier file in place needs at the
  // commit (the other leaves them as they are): whether an earlier file
  // stands, its mode, and every byte written so far.
  bool earlierStands = false;
  std::uint32_t earlierMode = 0;
  std::vector<unsigned char> written;
  CommitCheck check = nullptr;   // none: nothing to ask
  String checkedName;            // the name as BeginReplace was given it
};

enum class ReplaceState { Idle, ToTemp, InPlace };
inline ReplaceState StateOf(const Replacement& r) {
  if (r.handle == kNoHandle) return ReplaceState::Idle;
  return r.temp[0] != '\0' ? ReplaceState::ToTemp : ReplaceState::InPlace;
}

// Opens the file that will replace `name`; 0 or a DOS error code. An earlier
// entry that is read-only or a directory gives 5 before anything is created.
// `check`, when given, is asked before the commit takes the name.
DosCode BeginReplace(const String& name, Replacement& r, CommitCheck check = nullptr);
// Adds bytes to the new file; 0 or a DOS error code (103 when Idle).
DosCode WriteReplacement(Replacement& r, const void* buf, std::size_t count);
// Flushes the new file to the disk, asks the check, renames it over the
// earlier name, flushes the directory, closes it (in place: writes it over
// the earlier file). On failure the temporary file is removed and the
// earlier file stands. Idle, nothing happens and the result is 103.
DosCode CommitReplace(Replacement& r);
// Closes and removes the temporary file (in place: closes only); nothing
// when Idle.
void AbandonReplace(Replacement& r);

}  // namespace rtl::dos
