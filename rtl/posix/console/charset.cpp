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
#include "rtl/posix/console/terminfo.h"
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

// The one byte that shows code page byte b's glyph in the set, or -1: a
// character the set lacks, one that takes several bytes, or one in the C1
// range. The converter reads the glyph as UTF-8, which has no byte order
// and which the C library reads itself, so that only the set's own loaded
// module is called. From UTF-32, a module of its own, one module would call
// the next, and in a statically linked program on ARM that call goes to an
// address unmangled with the wrong guard (the loaded copy of the C library
// keeps a pointer guard of its own there).
int EightBitByte(iconv_t cd, unsigned char b) {
  const std::string_view glyph = Glyph(b);
  char in[4]{};
  glyph.copy(in, sizeof in);
  char out[8];
  char* inPtr = in;
  std::size_t inLeft = glyph.size();
  char* outPtr = out;
  std::size_t outLeft = sizeof out;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) return -1;
  if (iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) return -1;
  if (outPtr - out != 1) return -1;
  const auto byte = static_cast<unsigned char>(out[0]);
  if (byte < 0x80) return byte == GlyphCodePoint(b) ? byte : -1;
  return byte >= 0xA0 ? byte : -1;
}

// The table of an 8-bit set: each glyph as the set's own byte where the set
// has it (byteOf, given the code page byte, gives -1 where it lacks the
// glyph), an ASCII stand-in otherwise.
template <typename ByteOf>
void FillEightBit(ByteOf byteOf) {
  fromTyped.fill(-1);
  for (unsigned b = 0; b < 256; ++b) {
    const char32_t cp = GlyphCodePoint(static_cast<unsigned char>(b));
    const int byte = cp < 0x80 ? static_cast<int>(cp) : byteOf(static_cast<unsigned char>(b));
    shown[b] = OneByte(byte >= 0 ? static_cast<char>(byte) : StandIn(cp));
    // Typing goes back through the same table; the stand-ins are not typed
    // characters of their own, and the control glyphs stand for keys.
    if (byte >= 0x80 && fromTyped[static_cast<unsigned>(byte)] < 0 && ByteFromCodePoint(cp) >= 0) {
      fromTyped[static_cast<unsigned>(byte)] = static_cast<short>(b);
    }
  }
}

// ASCII has nothing above 0x7F: no converter is needed to know that.
void UseAscii() {
  FillEightBit([](unsigned char) { return -1; });
}

void UseEightBit(std::string_view codeset) {
  const iconv_t cd = iconv_open(std::string(codeset).c_str(), "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return UseAscii();  // a set it cannot convert to
  FillEightBit([cd](unsigned char b) { return EightBitByte(cd, b); });
  iconv_close(cd);
}

// The terminal's own code page: every glyph 0x20-0xFF is its own byte, 0x80-
// 0x9F included (letters there, no C1 controls); the control bytes and 0x7F,
// which such a terminal acts on, get the stand-ins of the 8-bit sets; a
// typed byte is the code page's character itself.
void UseCodePage437() {
  for (unsigned b = 0; b < 256; ++b) {
    const bool control = b < 0x20 || b == 0x7F;
    const char32_t cp = GlyphCodePoint(static_cast<unsigned char>(b));
    shown[b] = OneByte(control ? (cp < 0x80 ? static_cast<char>(cp) : StandIn(cp))
                               : static_cast<char>(b));
    fromTyped[b] = static_cast<short>(b);
  }
}

// A set's name compared as the system compares them: case and punctuation
// aside ("UTF-8" and "utf8", "IBM437" and "ibm-437").
std::string Normalised(std::string_view name) {
  std::string out;
  for (const char c : name) {
    if (c >= 'A' && c <= 'Z') {
      out += static_cast<char>(c + 32);
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      out += c;
    }
  }
  return out;
}

bool IsUtf8(std::string_view codeset) { return Normalised(codeset) == "utf8"; }

bool IsCodePage437(std::string_view codeset) {
  const std::string n = Normalised(codeset);
  return n == "ibm437" || n == "cp437" || n == "437";
}

bool IsAscii(std::string_view codeset) {
  const std::string n = Normalised(codeset);
  return n == "ansix341968" || n == "ascii" || n == "usascii";
}

// The name that decides LC_CTYPE: LC_ALL, else LC_CTYPE, else LANG.
std::string_view LocaleName() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && value[0] != '\0') return value;
  }
  return "C";
}

// The set a locale's name states ("en_US.UTF-8", "de_DE.ISO-8859-1@euro").
std::string_view NamedCodeset(std::string_view locale) {
  const std::size_t dot = locale.find('.');
  if (dot == std::string_view::npos) return {};
  const std::string_view codeset = locale.substr(dot + 1);
  return codeset.substr(0, codeset.find('@'));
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
  utf8 = IsUtf8(codeset);
  if (utf8) return;
  if (IsCodePage437(codeset)) return UseCodePage437();
  if (IsAscii(codeset)) return UseAscii();
  UseEightBit(codeset);
}

namespace {

// The set the terminal gets: its answer first; without one, a PC or BBS
// type means code page 437; else the locale's.
std::string ChosenSet(TerminalAnswer answer, const std::string& localeSet) {
  switch (answer) {
    case TerminalAnswer::Utf8: return "UTF-8";
    case TerminalAnswer::EightBit:
      // An 8-bit terminal under a UTF-8 or ASCII locale is the BBS world's:
      // a locale of a set beyond ASCII is believed.
      return IsUtf8(localeSet) || IsAscii(localeSet) ? "IBM437" : localeSet;
    case TerminalAnswer::None: break;
  }
  return ShowsCodePage437(std::getenv("TERM")) ? "IBM437" : localeSet;
}

}  // namespace

void UseTerminalCharacterSet(TerminalAnswer answer) {
  // A terminal that shows UTF-8 needs nothing of the locale.
  if (answer == TerminalAnswer::Utf8) return UseCharacterSet("UTF-8");
  // Where the locale's name itself says UTF-8, code page 437, C or POSIX,
  // that is its set at once; only the other names ask the system
  // (setlocale reads the locale's files), and one that is not installed is
  // the C locale's ASCII.
  const std::string_view locale = LocaleName();
  const std::string_view named = NamedCodeset(locale);
  const bool byName = IsUtf8(named) || IsCodePage437(named);
  const bool plain = locale == "C" || locale == "POSIX";
  // Only long enough to read the set's name and keep a multibyte set's
  // rules for typing: the program's own character classes stay those of
  // the C locale whatever the environment says.
  const bool asked = !byName && !plain && setlocale(LC_CTYPE, "") != nullptr;
  const std::string localeSet = byName ? std::string(named) : asked ? nl_langinfo(CODESET) : "ANSI_X3.4-1968";
  const std::string codeset = ChosenSet(answer, localeSet);
  UseCharacterSet(codeset);
  if (!asked) return;
  KeepTypedLocale(MB_CUR_MAX > 1 && !utf8 && codeset == localeSet);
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
