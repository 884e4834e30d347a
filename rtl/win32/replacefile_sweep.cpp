// Removing the temporary files that runs killed outright left beside the
// file they were replacing, on Windows. A live run holds its own file open
// until it has taken the name (shared for deletion only, so that its exit
// sequence can remove it), and a run slowed down past the lock's stale
// timeout may still be writing one; so a file goes only if it can be opened
// sharing nothing, which no other open of it allows, and goes at that
// handle's close.
#include <windows.h>

#include <cstdio>

#include "rtl/bstring.h"
#include "rtl/replacefile_system.h"
#include "rtl/win32/sys.h"
#include "rtl/win32/widename.h"

namespace rtl::dos {

void RemoveStaleTemporaryFiles(std::string_view dir) {
  char pattern[512];
  const int length = std::snprintf(pattern, sizeof pattern, "%.*s.korvconv-*.tmp",
                                   static_cast<int>(dir.size()), dir.data());
  if (length < 0 || length >= static_cast<int>(sizeof pattern)) return;
  WIN32_FIND_DATAW found{};
  const HANDLE search =
      sys::FindFirstFileW(win32::WideName(std::string_view(pattern)).text, &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    // Only files: a link or a directory of that name is none of ours.
    constexpr DWORD kNoFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    if ((found.dwFileAttributes & kNoFile) != 0) continue;
    String own;
    if (!win32::NarrowName(found.cFileName, own) || !IsTemporaryFileName(own.view())) continue;
    char path[512];
    const int full = std::snprintf(path, sizeof path, "%.*s%.*s", static_cast<int>(dir.size()),
                                   dir.data(), static_cast<int>(own.length()), own.bytes());
    if (full > 0 && full < static_cast<int>(sizeof path)) {
      sys::DeleteIfUnsharedW(win32::WideName(std::string_view(path)).text);
    }
  } while (sys::FindNextFileW(search, &found));
  sys::FindClose(search);
}

}  // namespace rtl::dos
