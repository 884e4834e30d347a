#include "rtl/stdout_text.h"

#include <windows.h>

namespace rtl {

void WriteStdout(std::string_view text) {
  const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
  while (!text.empty()) {
    DWORD n = 0;
    if (!::WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &n, nullptr) || n == 0) {
      return;
    }
    text.remove_prefix(n);
  }
}

}  // namespace rtl
