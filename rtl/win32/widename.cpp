#include "rtl/win32/widename.h"

#include <algorithm>

#include "rtl/console/cp437.h"

namespace rtl::win32 {

// Below 0x80 a name byte is ASCII (control bytes stay control characters,
// which Windows refuses in a name); above it the code page's letters.
WideName::WideName(std::string_view name) {
  const std::size_t end = std::min(name.find('\0'), name.size());
  const std::size_t n = std::min(end, kWideNameMax - 1);
  for (std::size_t i = 0; i < n; ++i) {
    const auto byte = static_cast<unsigned char>(name[i]);
    text[i] = byte < 0x80 ? static_cast<wchar_t>(byte)
                          : static_cast<wchar_t>(console::GlyphCodePoint(byte));
  }
  text[n] = L'\0';
}

bool NarrowName(std::wstring_view wide, String& out) {
  out.clear();
  if (wide.size() > String::kCapacity) return false;
  for (const wchar_t w : wide) {
    int byte = static_cast<int>(w);
    if (w >= 0x80) byte = console::ByteFromCodePoint(static_cast<char32_t>(w));
    if (byte < 0) return false;
    out.push_back(static_cast<unsigned char>(byte));
  }
  return true;
}

}  // namespace rtl::win32
