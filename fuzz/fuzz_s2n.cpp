// S2N and the parse behind it on any text, and the number texts of N2S and
// Comma for any longint.
//
// Invariants: the parse (value and error position) and S2N equal the
// independent model; an error position lies within the text or just behind
// it and comes with the value 0; the text N2S makes, in decimal or as "$"
// and hex digits, parses back to its value; Comma's text is N2S's with a
// comma before every group of three digits.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/reference_number.h"
#include "fuzz/require.h"
#include "velmorra/numbers.h"
#include "velmorra/s2n.h"

namespace {

using fuzz::Require;

void CheckText(const rtl::String& text) {
  const velmorra::NumberParse got = velmorra::ParseNumber(text);
  const fuzz::ReferenceParse want = fuzz::ReferenceParseNumber(text.view());
  Require(got.errorPos == want.errorPos, "error position as the model finds it");
  Require(got.value == want.value, "parsed value as the model finds it");
  Require(got.errorPos <= text.length() + 1, "error position within the text or just behind");
  Require(got.errorPos == 0 || got.value == 0, "a failed parse has the value 0");
  Require(velmorra::S2N(text) == fuzz::ReferenceS2N(text.view()), "S2N as the model finds it");
}

void CheckNumberTexts(std::int32_t value) {
  const rtl::String decimal = velmorra::N2S(value);
  Require(velmorra::ParseNumber(decimal).errorPos == 0, "N2S makes a whole number");
  Require(velmorra::S2N(decimal) == value, "N2S parses back");
  char hex[12];
  std::snprintf(hex, sizeof hex, "$%X", static_cast<unsigned>(value));
  Require(velmorra::S2N(rtl::String(hex)) == value, "the hex pattern parses back");

  const rtl::String grouped = velmorra::Comma(value);
  std::string digits;
  std::size_t sinceComma = 0;
  bool sawComma = false;
  for (const char c : grouped.view()) {
    if (c != ',') {
      digits += c;
      ++sinceComma;
      continue;
    }
    Require(sinceComma > 0 && (!sawComma || sinceComma == 3), "groups of three between commas");
    Require(digits != "-", "no comma right after the minus sign");
    sawComma = true;
    sinceComma = 0;
  }
  Require(!sawComma || sinceComma == 3, "three digits after the last comma");
  Require(digits == decimal.view(), "Comma groups the digits of N2S");
  Require((digits.size() - (value < 0 ? 1 : 0)) <= 3 || sawComma, "four digits and more are grouped");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckText(rtl::String(bytes));
  FuzzedDataProvider in(data, size);
  CheckNumberTexts(in.ConsumeIntegral<std::int32_t>());
  return 0;
}
