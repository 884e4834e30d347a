#include "velmorra/s2n.h"

#include "rtl/ascii.h"

namespace velmorra {
namespace {

// A decimal value this large takes no further digit, so that ten times it
// plus a digit still fits in 32 bits.
constexpr std::uint32_t kDecimalDigitLimit = 1u << 28;
// A hex value with any of these bits set would lose a bit to the next digit.
constexpr std::uint32_t kHexTopNibble = 0xF0000000u;
constexpr std::uint32_t kLongintMagnitudeMax = 0x7FFFFFFFu;

NumberParse FailAt(std::size_t index) { return {0, index + 1}; }

// The 32 bits are a two's-complement longint, negated after "-" with no
// range test: $FFFFFFFF is -1.
NumberParse ParseHex(const rtl::String& text, std::size_t i, bool negative) {
  std::uint32_t bits = 0;
  for (; i < text.length(); ++i) {
    const int digit = rtl::HexDigitValue(text[i]);
    if (digit < 0 || (bits & kHexTopNibble) != 0) return FailAt(i);
    bits = (bits << 4) | static_cast<std::uint32_t>(digit);
  }
  if (negative) bits = 0u - bits;
  return {static_cast<std::int32_t>(bits), 0};
}

NumberParse ParseDecimal(const rtl::String& text, std::size_t i, bool negative) {
  std::uint32_t magnitude = 0;
  for (; i < text.length(); ++i) {
    const unsigned char c = text[i];
    if (c < '0' || c > '9' || magnitude >= kDecimalDigitLimit) return FailAt(i);
    magnitude = magnitude * 10 + static_cast<std::uint32_t>(c - '0');
  }
  const std::uint32_t limit = kLongintMagnitudeMax + (negative ? 1u : 0u);
  if (magnitude > limit) return FailAt(text.length());
  const std::uint32_t bits = negative ? 0u - magnitude : magnitude;
  return {static_cast<std::int32_t>(bits), 0};
}

}  // namespace

NumberParse ParseNumber(const rtl::String& text) {
  std::size_t i = 0;
  while (i < text.length() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.length() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const bool hex = i < text.length() && text[i] == '$';
  if (hex) ++i;
  if (i == text.length()) return FailAt(text.length());
  return hex ? ParseHex(text, i, negative) : ParseDecimal(text, i, negative);
}

std::int32_t S2N(rtl::String I) {
  const NumberParse whole = ParseNumber(I);
  if (whole.errorPos == 0) return whole.value;
  I.truncate(whole.errorPos - 1);
  return ParseNumber(I).value;
}

}  // namespace velmorra
