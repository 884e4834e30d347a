// Names cross the system-call boundary as UTF-16: the program holds them in
// code page 437, the Windows calls take and give wide characters.
#pragma once

#include <cstddef>
#include <string_view>

#include "rtl/bstring.h"

namespace rtl::win32 {

// Room for the longest name a String holds, every byte one wide character,
// and a pattern suffix such as "\*".
inline constexpr std::size_t kWideNameMax = 264;

struct WideName {
  wchar_t text[kWideNameMax];
  // Cut at an embedded NUL, as DOS cuts an ASCIIZ name.
  explicit WideName(std::string_view name);
  explicit WideName(const String& name) : WideName(name.view()) {}
};

// The code page 437 bytes of a wide text; false when a character has no
// byte there or the text is longer than a String.
bool NarrowName(std::wstring_view wide, String& out);

}  // namespace rtl::win32
