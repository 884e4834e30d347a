// DOS names on a POSIX file system, where names have a case: the entry an
// existing name stands for, its last component found whatever its case, and
// the read-only attribute of what stands there.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string_view>
#include <vector>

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

// A second question a look-up's listing answers, for a caller that would
// otherwise list the same directory right after it: every entry whose name
// `wanted` accepts is kept. `listed` tells that the listing was made and read
// to its end, so that `names` is all the directory held.
struct AlsoListed {
  bool (*wanted)(std::string_view name) = nullptr;
  std::vector<String> names;
  bool listed = false;
};

// Finds the entry: the exact name first, else the first (in byte order)
// entry of the directory whose name equals the last component but for case.
// Nothing found is not an error (found stays false); the result is a DOS
// code for a failure of the search itself (a directory on the way that
// cannot be searched, too many open files, a read fault).
// JustGivenWillDo: an exclusive creation, whose spelling the lock's own
// check follows up, may take the answer of a listing for the same name made
// by the look-up just before it instead of listing the directory again, and
// then asks nothing at all: its own exclusive open, never through a link,
// answers for the exact name (EEXIST, 80, for whatever stands there).
// `also`, when given, is answered by the listing where one is made.
enum class Listing : std::uint8_t { Fresh, JustGivenWillDo };
DosCode LookUp(const String& name, Entry& entry, Listing answer = Listing::Fresh,
               AlsoListed* also = nullptr);

// Keeps what a listing that has just read the whole directory `dir` (as
// DirectoryToOpen gives it) found for `listed.wanted`, for the very next
// look-up: where that one is given an `also` asking the same of the same
// directory and lists nothing itself (its exact name stands), the kept
// names answer it. Whatever the next look-up is, it forgets them.
void KeepListed(std::string_view dir, AlsoListed&& listed);

// The entry OpenRead has just opened (found), for a Delete of the same name
// that comes right after it (Seen::JustOpened): the next look-up of any name
// forgets it.
void KeepOpenedEntry(const String& asked, const Entry& entry);
bool TakeOpenedEntry(const String& name, Entry& entry);

// The read-only attribute of DOS: no write permission bit at all. Checked by
// the layer itself, so it also holds for root.
inline bool IsReadOnly(const struct stat& st) { return (st.st_mode & 0222) == 0; }

}  // namespace rtl::dos
