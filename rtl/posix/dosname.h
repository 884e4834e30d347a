// DOS names on a POSIX file system, where names have a case: the entry an
// existing name stands for, its last component found whatever its case, and
// the read-only attribute of what stands there.
#pragma once

#include <sys/stat.h>

#include "rtl/bstring.h"
#include "rtl/doserror.h"

namespace rtl::dos {

// The existing entry a name stands for.
struct Entry {
  String name;           // the name with its last component as it is on disk
  bool found = false;
  struct stat st {};     // lstat of the entry when found
  bool directoryOpened = false;  // the look-up listed the name's directory
};

// Finds the entry: the exact name first, else the first (in byte order)
// entry of the directory whose name equals the last component but for case.
// Nothing found is not an error (found stays false); the result is a DOS
// code for a failure of the search itself (a directory on the way that
// cannot be searched, too many open files, a read fault). Each call asks
// the directory afresh: what one look-up found is its caller's alone.
DosCode LookUp(const String& name, Entry& entry);

// Removes the entry a look-up found, judged by its lstat: nothing found is
// 2 (or 3), a directory or a read-only file 5; a link is removed itself.
DosCode DeleteEntry(const Entry& entry);

// The read-only attribute of DOS: no write permission bit at all. Checked by
// the layer itself, so it also holds for root.
inline bool IsReadOnly(const struct stat& st) { return (st.st_mode & 0222) == 0; }

}  // namespace rtl::dos
