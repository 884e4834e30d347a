// A named directory on Windows: the command line's bytes in the ANSI code
// page, GetFullPathNameW from the current directory, a look at the
// attributes, and the name in code page 437 as the program holds names.
#include "rtl/named_directory.h"

#include <windows.h>

#include <array>
#include <cwchar>
#include <string_view>

#include "rtl/win32/doserror.h"
#include "rtl/win32/sys.h"
#include "rtl/win32/widename.h"

namespace rtl {
namespace {

constexpr DWORD kWideRoom = 32768;

NamedDirectory FromError(DWORD err) {
  switch (err) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return DirectoryVerdict(DirectoryLook::Missing);
    case ERROR_DIRECTORY: return DirectoryVerdict(DirectoryLook::NotADirectory);
    case ERROR_FILENAME_EXCED_RANGE: return DirectoryVerdict(DirectoryLook::TooLong);
    default: return DirectoryVerdict(DirectoryLook::Refused, win32::DosErrorFromWin32(err, dos::Doing::Search));
  }
}

// A name that starts at a root or names a drive is not taken from another
// directory.
bool Relative(const char* name) {
  if (name[0] == '\\' || name[0] == '/') return false;
  return !(name[0] != '\0' && name[1] == ':');
}

}  // namespace

NamedDirectory ResolveDirectory(const char* name, const String& from) {
  static std::array<wchar_t, kWideRoom> wide{};
  static std::array<wchar_t, kWideRoom> full{};
  if (name[0] == '\0') return DirectoryVerdict(DirectoryLook::Missing);
  std::size_t start = 0;
  if (Relative(name) && !from.empty()) {
    const win32::WideName base(from);
    start = std::wcslen(base.text);
    std::wmemcpy(wide.data(), base.text, start);
  }
  if (::MultiByteToWideChar(CP_ACP, 0, name, -1, wide.data() + start,
                            static_cast<int>(kWideRoom - start)) == 0) {
    return DirectoryVerdict(DirectoryLook::TooLong);
  }
  const DWORD n = ::GetFullPathNameW(wide.data(), kWideRoom, full.data(), nullptr);
  if (n == 0) return FromError(::GetLastError());
  if (n >= kWideRoom) return DirectoryVerdict(DirectoryLook::TooLong);
  const DWORD attributes = sys::GetFileAttributesW(full.data());
  if (attributes == INVALID_FILE_ATTRIBUTES) return FromError(::GetLastError());
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return DirectoryVerdict(DirectoryLook::NotADirectory);
  const std::wstring_view text(full.data(), n);
  NamedDirectory result = DirectoryVerdict(DirectoryLook::Found);
  if (!win32::NarrowName(text, result.path)) {
    return DirectoryVerdict(text.size() > String::kCapacity ? DirectoryLook::TooLong
                                                    : DirectoryLook::Unnameable);
  }
  if (result.path.back() != '\\' && !result.path.push_back('\\')) {
    return DirectoryVerdict(DirectoryLook::TooLong);
  }
  return result;
}

}  // namespace rtl
