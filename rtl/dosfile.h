// DOS file services. Every operation answers with a DOS error code (0 for
// success): the text-file layer and the I/O check decide what a failure
// means. The one exception is a pending Ctrl-C, which each operation checks
// first (CheckBreakInFileOp): it ends the run there.
//
// Names: the last component of an existing entry is found whatever its case
// (an exact match first), as DOS names are; a new file is created as named.
// The read-only attribute is honoured for every user, root included: on a
// file system with permission bits it is a file with no write bit at all.
// A run as root on Linux follows no symbolic link another user owns: an
// open or creation that meets one ends the run with run-time error 5, its
// cause naming the link and its owner (rtl/posix/root_walk.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "rtl/bstring.h"
#include "rtl/doserror.h"

namespace rtl::dos {

// Attribute bits of the directory search.
inline constexpr std::uint8_t kAttrReadOnly = 0x01;
inline constexpr std::uint8_t kAttrHidden = 0x02;
inline constexpr std::uint8_t kAttrSystem = 0x04;
inline constexpr std::uint8_t kAttrVolumeId = 0x08;
inline constexpr std::uint8_t kAttrDirectory = 0x10;
inline constexpr std::uint8_t kAttrArchive = 0x20;
inline constexpr std::uint8_t kAttrAny = 0x3F;

using Handle = int;
inline constexpr Handle kNoHandle = -1;

// The name under which an existing entry stands (case-insensitive match of the
// last component, exact match first); the name itself when nothing matches.
String ResolveName(const String& name);

// Opens an existing regular file for reading; a directory, FIFO or device
// gives 5 (never blocks). `own`, when given, is set to the name of the entry
// found (its own spelling) whether or not it opens, for what names it.
DosCode OpenRead(const String& name, Handle& out, String* own = nullptr);
// Creates a file, or truncates the existing entry of that name (found
// whatever its case); a read-only entry, a directory, a FIFO or a socket
// gives 5. A character device (the null device) is written as DOS writes
// NUL. A file it creates is never read-only (whatever the umask).
DosCode Create(const String& name, Handle& out);
// Creates a new empty file only if no entry of that name exists (in one step,
// never through a symbolic link); 80 "file exists" when one does. The file
// is not read-only, as for Create.
DosCode CreateNew(const String& name, Handle& out);

// Reads up to count bytes; got is 0 at the end of the file.
DosCode Read(Handle h, void* buf, std::size_t count, std::size_t& got);
// Writes all count bytes; fewer written (a full disk) gives 101.
DosCode Write(Handle h, const void* buf, std::size_t count);
// Flushes the file's data to the disk (nothing to do for a device).
DosCode Commit(Handle h);
// Releases the handle, also when the result is an error.
DosCode Close(Handle h);

// Deletes one named file (found whatever its case); a read-only file or a
// directory gives 5; a symbolic link is removed itself. No wildcards.
DosCode Delete(const String& name);

struct SearchRec {
  String name;          // the entry's own name (last component)
  std::uint8_t attr = 0;
};
// First entry that matches name (DOS wildcards ? and * in the last
// component, any case; see MatchesDosPattern in rtl/dospattern.h) and the
// attribute mask: hidden (the system's hidden attribute, or a name starting
// with a dot where there is none) and directory entries are found only when
// the mask has their bit; read-only never excludes. With several matches the first in byte order. 0 when
// found; 3 when the directory is missing; 18 when a pattern with wildcards
// matches nothing, 2 when a plain name does not exist. "." and ".." are not
// entries.
DosCode FindFirst(const String& pattern, std::uint8_t attrMask, SearchRec& found);

}  // namespace rtl::dos
