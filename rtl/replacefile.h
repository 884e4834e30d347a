// Replacing a file safely: the new contents go to a temporary file beside
// the old one, reach the disk, and only then take the old file's name, so a
// failure at any point leaves the earlier file, or none, never half of one.
//
// The temporary file is created with O_EXCL|O_NOFOLLOW under an
// unpredictable name and is removed by the exit sequence (a run-time error,
// Ctrl-C, SIGTERM, SIGHUP) if the run ends before the replacement is done.
// Where the earlier file's owner or group cannot be kept, or it has more than
// one hard link, it is written in place instead, as a DOS program would.
#pragma once

#include <cstdint>

#include "rtl/bstring.h"
#include "rtl/dosfile.h"

namespace rtl::dos {

inline constexpr int kTempPathMax = 320;

struct Replacement {
  String target;                 // the name the new file takes (an earlier entry's own name)
  char temp[kTempPathMax] = {};  // the temporary file; empty when writing in place
  bool inPlace = false;
  bool keepMode = false;         // give the new file the earlier file's mode, owner, group
  std::uint32_t mode = 0;        // the earlier file's mode, owner and group
  std::uint32_t uid = 0;
  std::uint32_t gid = 0;
  Handle handle = kNoHandle;
};

// Opens the file that will replace `name`; 0 or a DOS error code. An earlier
// entry that is read-only or a directory gives 5 before anything is created.
int BeginReplace(const String& name, Replacement& r);
// Flushes the new file to the disk, gives it its mode and owner, renames it
// over the earlier name, flushes the directory, closes it. On failure the
// temporary file is removed and the earlier file stands.
int CommitReplace(Replacement& r);
// Closes and removes the temporary file (in place: closes only).
void AbandonReplace(Replacement& r);

}  // namespace rtl::dos
