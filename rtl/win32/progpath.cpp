// The running program's own path on Windows: GetModuleFileNameW, in code
// page 437.
#include "rtl/progpath_system.h"

#include <windows.h>

#include <array>
#include <string_view>

#include "rtl/win32/widename.h"
#include "rtl/win32/sys.h"

namespace rtl {

// A path longer than a String, or with a character code page 437 lacks,
// names the program's directory in a way this program cannot hold.
SystemPath ReadSystemPath() {
  std::array<wchar_t, 32768> buf{};
  const DWORD n = sys::GetModuleFileNameW(buf.data(), static_cast<DWORD>(buf.size()));
  if (n == 0 || n >= buf.size()) return {};
  SystemPath result;
  if (!win32::NarrowName(std::wstring_view(buf.data(), n), result.path)) {
    return {String(), true};
  }
  return result;
}

}  // namespace rtl
