/*
 * Finds where a path's last component begins by scanning back to the nearest separator; both
 * directory functions cut the path at that index, and CName makes the NUL-terminated copy.
 */
#include "rtl/dospath.h"

#include <algorithm>
#include <cstring>

#include "rtl/dospath_system.h"

namespace rtl::dos {

CName::CName(const String& name) : CName(name.view()) {}

CName::CName(std::string_view name) {
  // One byte is kept for the NUL, so a longer name is silently cut to 255 characters.
  const std::size_t n = std::min(name.size(), sizeof text - 1);
  std::memcpy(text, name.data(), n);
  text[n] = '\0';
}

namespace {

// find_last_of would search the separators once per character of the path.
bool IsSeparator(char c) {
  for (const char separator : kPathSeparators) {
    if (c == separator) return true;
  }
  return false;
}

}  // namespace

std::size_t LastComponentStart(std::string_view path) {
  // "a/bc" gives 2; a path ending in a separator gives its own size, an empty last component.
  std::size_t start = path.size();
  while (start > 0 && !IsSeparator(path[start - 1])) --start;
  return start;
}

std::string_view DirectoryPart(std::string_view path) {
  return path.substr(0, LastComponentStart(path));
}

std::string_view DirectoryToOpen(std::string_view path) {
  const std::string_view dir = DirectoryPart(path);
  return dir.empty() ? std::string_view(".") : dir;
}

}  // namespace rtl::dos
