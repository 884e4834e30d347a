// A directory named by the user (korvconv -C DIR), made into the full name
// the file services take: absolute, taken from the current directory when
// it is relative, with no "." or ".." left (and on Linux no symbolic link:
// the name the system resolves it to), ending in its separator. Only looks:
// nothing is opened for writing, created or changed. As root on Linux the
// name is walked by descriptors and a symbolic link another user owns is
// not followed (rtl/posix/root_walk.h).
#pragma once

#include "rtl/bstring.h"
#include "rtl/doserror.h"
#include "rtl/error_cause.h"

namespace rtl {

enum class DirectoryLook {
  Found,          // path holds the full name
  Missing,        // nothing of that name, or a directory on the way is missing
  NotADirectory,  // it, or a part of the way, is a file
  TooLong,        // its full name is longer than a String
  Unnameable,     // a character of its name has no byte in code page 437 (Windows)
  Refused,        // the system refused the look; code says how
  UnsafeLink,     // as root, a link another user owns on the way; refusal names it
};

struct NamedDirectory {
  DirectoryLook look = DirectoryLook::Missing;
  String path;
  dos::DosCode code;
  ErrorCause refusal;  // of an UnsafeLink: the link and its owner
};

// A result without a path: a look that found no usable directory.
inline NamedDirectory DirectoryVerdict(DirectoryLook look, dos::DosCode code = dos::kOk) {
  NamedDirectory result;
  result.look = look;
  result.code = code;
  return result;
}

// name is the user's text as it came, NUL-terminated. A relative name is
// taken from `from` (a Found path) when that is not empty, as a second
// "make -C" is taken from the first; else from the current directory.
NamedDirectory ResolveDirectory(const char* name, const String& from = {});

}  // namespace rtl
