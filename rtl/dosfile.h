// DOS file services on Linux. Every operation answers with a DOS error code
// (0 for success) and never throws: the text-file layer and the I/O check
// decide what a failure means.
//
// Names: the last component of an existing entry is found whatever its case
// (an exact match first), as DOS names are; a new file is created as named.
// The read-only attribute is a file with no write permission bits, and it is
// honoured for every user, root included.
#pragma once

#include <sys/stat.h>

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

// The read-only attribute of DOS: no write permission bit at all. Checked by
// the layer itself, so it also holds for root.
inline bool IsReadOnly(const struct stat& st) { return (st.st_mode & 0222) == 0; }

using Handle = int;
inline constexpr Handle kNoHandle = -1;

// The name under which an existing entry stands (case-insensitive match of the
// last component, exact match first); the name itself when nothing matches.
String ResolveName(const String& name);

// Opens an existing regular file for reading; a directory, FIFO or device
// gives 5 (never blocks).
DosCode OpenRead(const String& name, Handle& out);
// Creates a file, or truncates the existing entry of that name (found
// whatever its case); a read-only entry, a directory, a FIFO or a socket
// gives 5. A character device (/dev/null, /dev/full) is written as DOS
// writes NUL. A file it creates has at least the owner's write bit, as the
// umask may take every write bit away and DOS would see it as read-only.
DosCode Create(const String& name, Handle& out);
// Creates a new empty file only if no entry of that name exists (O_EXCL,
// never through a symbolic link); 80 "file exists" when one does. The file
// has at least the owner's write bit, as for Create.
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
// component, any case; see MatchesDosPattern in rtl/dosname.h) and the
// attribute mask: hidden (a name starting with a dot) and directory entries
// are found only when the mask has their bit; read-only (no write permission
// bits) never excludes. With several matches the first in byte order. 0 when
// found; 3 when the directory is missing; 18 when a pattern with wildcards
// matches nothing, 2 when a plain name does not exist. "." and ".." are not
// entries.
DosCode FindFirst(const String& pattern, std::uint8_t attrMask, SearchRec& found);

}  // namespace rtl::dos
