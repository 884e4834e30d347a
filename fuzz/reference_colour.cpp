/*
 * Rewrites backtick colour codes as "~C0" plus a hexadecimal digit, and packs two hexadecimal
 * digits into an attribute byte, both by position in short character tables.
 */
#include "fuzz/reference_colour.h"

#include <algorithm>

namespace fuzz {
namespace {

constexpr std::size_t kMaxText = 255;
// The character after a backtick, and the colour it selects on Black.
constexpr std::string_view kLordCharacters = "1234567890!@#$%";
// Shares its index with kLordCharacters: '0' stands at index 9 there and so picks 'A', which turns
// "`0" into "~C0A".
constexpr std::string_view kColourDigits = "123456789ABCDEF";

char UpperCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

int DigitValue(char c) {
  const std::string_view digits = "0123456789ABCDEF";
  const std::size_t at = digits.find(UpperCase(c));
  return at == std::string_view::npos ? 0 : static_cast<int>(at);
}

}  // namespace

std::string ReferenceLord2KDC(std::string_view text) {
  std::string s(text.substr(0, kMaxText));
  std::size_t i = s.find('`');
  while (i != std::string::npos) {
    const char next = i + 1 < s.size() ? UpperCase(s[i + 1]) : '\0';
    const std::size_t colour = next == '\0' ? std::string_view::npos : kLordCharacters.find(next);
    if (colour != std::string_view::npos) {
      s.replace(i, 2, std::string("~C0") + kColourDigits[colour]);
      // Each code makes the text two characters longer, so a full text loses its tail here.
      s.resize(std::min(s.size(), kMaxText));
      i += 4;
    } else {
      // An unknown code loses only its backtick, so in "``1" the second backtick moves to i and is
      // translated next; "`B" goes whole.
      s.erase(i, next == 'B' ? 2 : 1);
    }
    i = s.find('`', std::min(i, s.size()));
  }
  return s;
}

std::uint8_t ReferenceAttribute(std::string_view digits) {
  const int background = digits.size() > 0 ? DigitValue(digits[0]) : 0;
  const int foreground = digits.size() > 1 ? DigitValue(digits[1]) : 0;
  return static_cast<std::uint8_t>(background * 16 + foreground);
}

}  // namespace fuzz
