// The three standard handles at start-up, on Windows. A program started
// without one (a service, a detached process) has none to write to or read
// from; each missing one is put on the NUL device, as on Linux on
// /dev/null: standard input then ends at once, and standard output is
// opened for reading only, so every write to it fails and the console's
// first write ends the run with its run-time error before any file is
// touched.
#include "rtl/std_descriptors.h"
#include "rtl/win32/sys.h"

#include <windows.h>

namespace rtl {
namespace {

bool Missing(DWORD which) {
  const HANDLE h = ::GetStdHandle(which);
  return h == nullptr || h == INVALID_HANDLE_VALUE;
}

void PutOnNul(DWORD which, DWORD access) {
  const HANDLE h = sys::CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    OPEN_EXISTING, 0);
  if (h != INVALID_HANDLE_VALUE) ::SetStdHandle(which, h);
}

}  // namespace

void OpenClosedStandardDescriptors() {
  if (Missing(STD_INPUT_HANDLE)) PutOnNul(STD_INPUT_HANDLE, GENERIC_READ);
  if (Missing(STD_OUTPUT_HANDLE)) PutOnNul(STD_OUTPUT_HANDLE, GENERIC_READ);
  if (Missing(STD_ERROR_HANDLE)) PutOnNul(STD_ERROR_HANDLE, GENERIC_WRITE);
}

}  // namespace rtl
