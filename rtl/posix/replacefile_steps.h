// The steps of a replacement on Linux that stand on their own: marking the
// temporary file as a live run's own, giving the new file what the earlier
// one has, and writing an earlier file in place.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string_view>
#include <vector>

#include "rtl/bstring.h"
#include "rtl/dosfile.h"

namespace rtl::dos {

// kKeptAll: the new file has the earlier file's owner, group, mode and
// extended attributes. kCannotKeep: the file system or the run's rights
// refuse one of them, so the earlier file must be written in place instead.
// Any other value: the DOS code of a real failure.
inline constexpr DosCode kKeptAll = kOk;
inline constexpr DosCode kCannotKeep{-1};

// What the new file was last seen as (fstat), kept true by the steps' own
// changes to it, so that a step after another does not ask the system again;
// a change whose effect on the mode is not known for sure forgets it.
struct SeenFile {
  bool known = false;
  struct stat st {};
};

// Gives the open new file `to` everything of the earlier file `from` (a
// regular file, `st` its lstat) but its contents: owner and group, extended
// attributes (POSIX ACLs among them; those the new file got and the earlier
// file lacks are removed), mode. Never leaves the new file with more
// permission than the earlier one while it still says kKeptAll. The earlier
// file is not opened: a FUSE file system would hide a file still open when
// the rename replaces it, and keep it as .fuse_hidden*.
// `seen` is what `to` was last seen as, and is kept up to date.
DosCode KeepAttributes(const char* from, const struct stat& st, Handle to, SeenFile& seen);
// Gives the open file the mode `mode`, unless it has it already (as seen,
// or asked of the system where it has not been seen).
DosCode KeepMode(Handle to, mode_t mode, SeenFile& seen);

// Writes count bytes over the open earlier file from offset 0 (with a
// Ctrl-Z after them where the file is longer), cuts it to count bytes and
// flushes it, with SIGTERM and SIGHUP held meanwhile; killed outright at
// any moment, it reads as the earlier or the new file. A write, cut or
// flush that fails puts the earlier bytes back and flushes them. Closes the
// handle.
DosCode OverwriteInPlace(Handle h, const unsigned char* bytes, std::size_t count);

// Takes the advisory lock that a run writing an earlier file in place holds
// from before its write to after its flush, waiting while another run
// holds it: a run slowed down in the middle of its write (a hung share, a
// stop), whose lock file another run has meanwhile taken over as stale,
// still finishes before the other one writes, and the other's file is the
// last word. Released with the handle. Where the file system keeps no
// locks the write goes on without it; a Ctrl-C during the wait ends the run.
void HoldAgainstOtherWriters(Handle h);

// Marks the new temporary file `path`, open as h, as a live run's own (an
// exclusive flock), so that no other run's sweep removes it. kFileExists
// when a sweep took it away before the mark was made: the caller tries
// another name. Where the file system has no locks the file stays unmarked,
// and no sweep removes it either.
DosCode MarkAsLive(Handle h, const char* path);

// Keeps the mark of h while h itself is closed, until this ends: the
// temporary file is closed, and its close checked, before it takes the
// name, and must not look abandoned in between.
class LiveMarkKept {
 public:
  explicit LiveMarkKept(Handle h);
  ~LiveMarkKept();
  LiveMarkKept(const LiveMarkKept&) = delete;
  LiveMarkKept& operator=(const LiveMarkKept&) = delete;

 private:
  int copy_;
};

}  // namespace rtl::dos
