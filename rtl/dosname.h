// DOS names on a Linux file system: the case-insensitive lookup of a name's
// last component and the DOS wildcard match of the directory search.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "rtl/bstring.h"
#include "rtl/doserror.h"
#include "rtl/dospath.h"

namespace rtl::dos {

// Equal but for the case of the letters a-z and A-Z.
bool EqualIgnoringCase(std::string_view a, std::string_view b);

bool HasWildcards(std::string_view component);

// DOS rules for a wildcard pattern against one name: the name part (before
// the last dot) and the extension are matched separately, case-insensitive;
// '?' matches one character or the end of the part, '*' matches the rest of
// the part. A pattern without a dot has an empty extension, so "*" matches
// only names without one and "*.*" matches every name.
bool MatchesDosPattern(std::string_view pattern, std::string_view name);

// The existing entry a name stands for.
struct Entry {
  String name;           // the name with its last component as it is on disk
  bool found = false;
  struct stat st {};     // lstat of the entry when found
};

// Finds the entry: the exact name first, else the first (in byte order)
// entry of the directory whose name equals the last component but for case.
// Nothing found is not an error (found stays false); the result is a DOS
// code for a failure of the search itself (a directory on the way that
// cannot be searched, too many open files, a read fault).
// JustGivenWillDo: an exclusive creation, whose spelling the lock's own
// check follows up, may take the answer of a listing for the same name
// made by the look-up just before (within a few milliseconds) instead of
// listing the directory again.
enum class Listing : std::uint8_t { Fresh, JustGivenWillDo };
DosCode LookUp(const String& name, Entry& entry, Listing listing = Listing::Fresh);

}  // namespace rtl::dos
