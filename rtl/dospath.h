// Names and paths as the file services hand them to the system: the
// NUL-terminated form of a name, where its last component starts, and its
// directory part. Every part of rtl that splits a name goes through here.
#pragma once

#include <cstddef>
#include <string_view>

#include "rtl/bstring.h"

namespace rtl::dos {

// A name as the system takes it: NUL-terminated, cut at an embedded NUL as
// DOS cuts an ASCIIZ name.
struct CName {
  char text[256];
  explicit CName(const String& name);
  explicit CName(std::string_view name);
};

// Where the last component starts: after the last separator ('/'; on
// Windows also '\' and a drive's ':'), else 0.
std::size_t LastComponentStart(std::string_view path);

// The directory part of path, up to and with its last separator (so "/"
// stays "/"); empty when path names an entry of the current directory.
std::string_view DirectoryPart(std::string_view path);

// The directory to open to list or flush the one path lies in: its
// directory part, or "." for the current directory.
std::string_view DirectoryToOpen(std::string_view path);

}  // namespace rtl::dos
