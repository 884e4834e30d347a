// Holding a directory on Windows: a handle of it, open for the rest of the
// run without delete sharing, so that neither it nor a directory above it
// can be renamed away (or removed) while the run works in it.
#include "rtl/held_directory.h"

#include <windows.h>

#include "rtl/win32/sys.h"
#include "rtl/win32/widename.h"

namespace rtl {
namespace {

HANDLE held = INVALID_HANDLE_VALUE;

void LetGo() {
  if (held != INVALID_HANDLE_VALUE) sys::CloseHandle(held);
  held = INVALID_HANDLE_VALUE;
}

}  // namespace

void HoldDirectory(const String& directory) {
  if (directory.empty()) return;
  const HANDLE h = sys::CreateFileW(win32::WideName(directory).text, FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS);
  if (h == INVALID_HANDLE_VALUE) return;
  LetGo();  // of one held before
  held = h;
}

void LetGoOfHeldDirectoryForTest() { LetGo(); }

}  // namespace rtl
