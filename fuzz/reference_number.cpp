/*
 * Scans the text once, from leading spaces over sign and '$' to the digits, and reports where it
 * stops being a number. ReferenceS2N uses that position to keep the value of the digits before it.
 */
#include "fuzz/reference_number.h"

namespace fuzz {
namespace {

constexpr std::uint64_t kDecimalStop = 268435456;  // 2^28: no digit may follow
constexpr std::uint64_t kLongintMax = 2147483647;

int DigitIn(char c, int base) {
  int d = -1;
  if (c >= '0' && c <= '9') d = c - '0';
  if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
  return d < base ? d : -1;
}

ReferenceParse ErrorAt(std::size_t index) { return {0, index + 1}; }

}  // namespace

ReferenceParse ReferenceParseNumber(std::string_view text) {
  std::size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) i = text.size();
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const bool hex = i < text.size() && text[i] == '$';
  if (hex) ++i;
  if (i == text.size()) return ErrorAt(text.size());
  const int base = hex ? 16 : 10;
  std::uint64_t value = 0;
  for (; i < text.size(); ++i) {
    const int digit = DigitIn(text[i], base);
    if (digit < 0) return ErrorAt(i);
    // "2684354560" fails here at its tenth digit, position 10; "2684354559" gets past and fails
    // the range test after the loop, at position 11.
    if (!hex && value >= kDecimalStop) return ErrorAt(i);
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    if (hex && value > 0xFFFFFFFFu) return ErrorAt(i);
  }
  if (!hex && value > kLongintMax + (negative ? 1 : 0)) return ErrorAt(text.size());
  const auto bits = static_cast<std::uint32_t>(value);
  return {static_cast<std::int32_t>(negative ? 0u - bits : bits), 0};
}

std::int32_t ReferenceS2N(std::string_view text) {
  const ReferenceParse whole = ReferenceParseNumber(text);
  if (whole.errorPos == 0) return whole.value;
  // Parses again what stands before the error: "12a" fails at 3, and "12" gives 12. An error just
  // behind the text leaves it whole, so the second parse fails too and gives 0.
  return ReferenceParseNumber(text.substr(0, whole.errorPos - 1)).value;
}

}  // namespace fuzz
