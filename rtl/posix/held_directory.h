// The names the POSIX calls are given while a directory is held
// (rtl/held_directory.h): the working directory is the one held, and a name
// that lies in it goes to the system relative to it, so that no later
// step walks the directory's own name again.
#pragma once

namespace rtl::sys {

// The name to give the system for `path`: the part after the held
// directory's name when path lies in that directory ("." for the
// directory itself), else path. Safe inside a signal handler.
const char* OnDisk(const char* path);

// The same for a name looked up from `dir`, a directory descriptor or
// AT_FDCWD: only a name from the working directory is mapped.
const char* OnDiskAt(int dir, const char* name);

}  // namespace rtl::sys
