#include "rtl/console/charset.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cwchar>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "rtl/console/cp437.h"
#include "rtl/posix/console/typed_charset.h"

namespace rtl::console {
namespace {

struct Shown {
  std::array<char, 3> bytes{};
  std::uint8_t length = 0;
};

bool utf8 = true;
// The environment's locale, kept for reading typed characters of a
// multibyte set; the program itself stays in the C locale.
locale_t typedLocale = static_cast<locale_t>(nullptr);
std::array<Shown, 256> shown{};  // an 8-bit set's bytes; UTF-8 uses the code page's own
std::array<short, 256> fromTyped{};  // typed byte -> code page byte, or -1

Shown OneByte(char c) {
  Shown s;
  s.bytes[0] = c;
  s.length = 1;
  return s;
}

// What an ASCII terminal shows for a glyph it lacks.
char StandIn(char32_t cp) {
  if (cp == 0x2500 || cp == 0x2550) return '-';
  if (cp == 0x2502 || cp == 0x2551) return '|';
  if (cp >= 0x2500 && cp <= 0x257F) return '+';  // corners, tees and crosses
  if ((cp >= 0x2580 && cp <= 0x259F) || cp == 0x25A0) return '#';  // blocks and shades
  if (cp == 0x00A0) return ' ';
  return '?';
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The one byte that shows cp in the set, or -1: a character the set lacks,
// one that takes several bytes, or one in the C1 range.
int EightBitByte(iconv_t cd, char32_t cp) {
  char32_t in = cp;
  char out[8];
  char* inPtr = reinterpret_cast<char*>(&in);
  std::size_t inLeft = sizeof in;
  char* outPtr = out;
  std::size_t outLeft = sizeof out;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) return -1;
  if (iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) return -1;
  if (outPtr - out != 1) return -1;
  const auto byte = static_cast<unsigned char>(out[0]);
  if (byte < 0x80) return byte == cp ? byte : -1;
  return byte >= 0xA0 ? byte : -1;
}

void UseEightBit(std::string_view codeset) {
  const iconv_t cd = iconv_open(std::string(codeset).c_str(), "UTF-32LE");
  fromTyped.fill(-1);
  for (unsigned b = 0; b < 256; ++b) {
    const char32_t cp = GlyphCodePoint(static_cast<unsigned char>(b));
    int byte = -1;
    if (cp < 0x80) {
      byte = static_cast<int>(cp);
    } else if (cd != reinterpret_cast<iconv_t>(-1)) {
      byte = EightBitByte(cd, cp);
    }
    shown[b] = OneByte(byte >= 0 ? static_cast<char>(byte) : StandIn(cp));
    // Typing goes back through the same table; the stand-ins are not typed
    // characters of their own, and the control glyphs stand for keys.
    if (byte >= 0x80 && fromTyped[static_cast<unsigned>(byte)] < 0 && ByteFromCodePoint(cp) >= 0) {
      fromTyped[static_cast<unsigned>(byte)] = static_cast<short>(b);
    }
  }
  if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
}

// The name that decides LC_CTYPE: LC_ALL, else LC_CTYPE, else LANG.
std::string_view LocaleName() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && value[0] != '\0') return value;
  }
  return "C";
}

bool NamesUtf8(std::string_view locale) {
  const std::size_t dot = locale.find('.');
  if (dot == std::string_view::npos) return false;
  std::string_view codeset = locale.substr(dot + 1);
  codeset = codeset.substr(0, codeset.find('@'));
  return SameName(codeset, "UTF-8") || SameName(codeset, "UTF8");
}

// Keeps a copy of the program's locale as it stands, the environment's,
// for typed characters when its set is multibyte and not UTF-8; forgets
// any earlier one.
void KeepTypedLocale(bool multibyte) {
  if (typedLocale != static_cast<locale_t>(nullptr)) freelocale(typedLocale);
  typedLocale = multibyte ? duplocale(LC_GLOBAL_LOCALE) : static_cast<locale_t>(nullptr);
}

}  // namespace

void UseCharacterSet(std::string_view codeset) {
  KeepTypedLocale(false);
  utf8 = SameName(codeset, "UTF-8") || SameName(codeset, "UTF8");
  if (!utf8) UseEightBit(codeset);
}

void UseLocaleCharacterSet() {
  // Only long enough to read the set's name: the program's own character
  // classes stay those of the C locale whatever the environment says.
  if (setlocale(LC_CTYPE, "") == nullptr) {
    // A locale that is not installed: its name still says whether the
    // terminal speaks UTF-8; anything else is the C locale's ASCII.
    UseCharacterSet(NamesUtf8(LocaleName()) ? "UTF-8" : "ANSI_X3.4-1968");
    return;
  }
  const std::string codeset = nl_langinfo(CODESET);
  UseCharacterSet(codeset);
  KeepTypedLocale(MB_CUR_MAX > 1 && !utf8);
  setlocale(LC_CTYPE, "C");
}

bool CharacterSetIsUtf8() { return utf8; }

std::string_view ShownGlyph(unsigned char byte) {
  if (utf8) return Glyph(byte);
  const Shown& s = shown[byte];
  return {s.bytes.data(), s.length};
}

int CodePageByteFromTyped(unsigned char typed) {
  if (typed < 0x80) return typed;
  return utf8 ? -1 : fromTyped[typed];
}

bool CharacterSetIsMultibyte() { return !utf8 && typedLocale != static_cast<locale_t>(nullptr); }

int CodePageByteFromTypedBytes(const unsigned char* bytes, std::size_t count) {
  if (!CharacterSetIsMultibyte()) return -1;
  const locale_t previous = uselocale(typedLocale);
  std::mbstate_t state{};
  wchar_t wide = 0;
  const std::size_t n = std::mbrtowc(&wide, reinterpret_cast<const char*>(bytes), count, &state);
  uselocale(previous);
  if (n == static_cast<std::size_t>(-2)) return kTypedIncomplete;
  if (n == static_cast<std::size_t>(-1) || n != count) return -1;
  // The C library's wide characters are Unicode code points.
  return ByteFromCodePoint(static_cast<char32_t>(wide));
}

}  // namespace rtl::console
