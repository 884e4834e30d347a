// What stands at a name, beyond what DOS could tell: which entry it is, a link
// that leads nowhere, and the same name in the directory under another case.
//
// The lock files need these: a lock file that is deleted and created again by
// another program is a different entry even though the name is the same; a
// dangling link at a lock name never goes away by waiting; and two programs
// may create the same lock name in different cases.
#pragma once

#include <cstdint>
#include <ctime>

#include "rtl/bstring.h"
#include "rtl/doserror.h"
#include "rtl/dosfile.h"

namespace rtl::dos {

// Which file stands at a name: two entries with the same identity are one
// file that stayed put. On POSIX its device, inode and change time (the
// inode of a removed file may be given to a new one, its change time not);
// on Windows what a listing shows of it, told without opening it, so that
// the look never keeps a file from being deleted: its creation time in
// `inode` and its last write time in the change time (a new file of an old
// name may be given the old creation time, never the old write time).
struct EntryIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::time_t changedSec = 0;
  long changedNsec = 0;

  friend bool operator==(const EntryIdentity&, const EntryIdentity&) = default;
};

// The entry at name (found whatever its case, links not followed); false when
// nothing stands there.
bool IdentityOf(const String& name, EntryIdentity& out);

// The same, and a name that finds the entry at once (its own spelling where
// names have a case), in one look-up: a caller that takes several steps on
// one entry finds it whatever its case only once.
bool FindEntry(const String& name, String& own, EntryIdentity& out);

// The identity of the file open as h, as IdentityAt would give it for the
// entry that stands for it.
DosCode IdentityOfOpen(Handle h, EntryIdentity& out);

// The identity of the entry at exactly that name (its own spelling, links
// not followed, nothing opened); `stands` false when nothing stands there.
// A DOS code when the look itself fails.
DosCode IdentityAt(const String& name, bool& stands, EntryIdentity& out);

// Deletes the entry at name (found whatever its case) only if it is still
// the file a look saw (`seen`): 2 when nothing, or another file, stands
// there now, as when the file went between the look and this call. Judged
// as Delete judges (a read-only file or a directory gives 5). A stale lock
// file is taken over so: another program that took it over a moment
// earlier has put a new lock file there, which stays. On Windows the file
// deleted is the very one looked at (through its handle); on POSIX what is
// removed is what stood there a moment before the removal.
DosCode DeleteIfStill(const String& name, const EntryIdentity& seen);

// Whether a file that opens for reading stands at name (found whatever its
// case), as LordLock's existence test asks. POSIX opens it and closes it
// again; Windows tells it from the directory's listing (a file, not a
// directory or a device, stands there), so that no look ever keeps a file
// its holder deletes from going. The result is 0, or what tells nothing:
// no descriptor left for the look (4), or the failure of the close.
DosCode FileOpensForReading(const String& name, bool& opens);

// True when the entry at name (found whatever its case) is a symbolic link
// that leads to nothing which could be opened.
bool IsDanglingLink(const String& name);

// Whether a regular file stands at name (found whatever its case, links not
// followed), told without a descriptor where one can (the exact name); a DOS
// code when the look itself fails, as when a case-insensitive search needs
// a descriptor and none is left (4).
DosCode RegularFileStands(const String& name, bool& stands);

// True when the directory of name holds a regular file whose name differs
// from name's last component only in case.
bool OtherCaseVariantExists(const String& name);

}  // namespace rtl::dos
