// The two code sets on their own: LORD codes to KDC codes, what KDC hands
// back, the hex digits, SetColor and the colour-pair constants.
#include "velmorra/colour_codes.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>

#include "tests/console/console_fixture.h"
#include "velmorra/colour_writer.h"
#include "velmorra/velmattr.h"

namespace {

// A backtick with no code after it goes alone, and the next character is read afresh: in "``1" the
// first backtick vanishes, then `1 gives ~C01. The pair `b takes its letter along in either case,
// so "a`bc`Bd" leaves "acd".
TEST(Lord2KDC, TranslatesEachCode) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"`1", "~C01"}, {"`2", "~C02"}, {"`3", "~C03"}, {"`4", "~C04"}, {"`5", "~C05"},
      {"`6", "~C06"}, {"`7", "~C07"}, {"`8", "~C08"}, {"`9", "~C09"}, {"`0", "~C0A"},
      {"`!", "~C0B"}, {"`@", "~C0C"}, {"`#", "~C0D"}, {"`$", "~C0E"}, {"`%", "~C0F"},
      {"a`bc`Bd", "acd"},
      {"`a`Z` ", "aZ "},     // no code: the character stays in its own case
      {"``1", "~C01"},
      {"x`", "x"},
      {"`", ""},
      {"```", ""},
      {"~C01`%", "~C01~C0F"},  // tilde codes pass untouched
      {"no codes", "no codes"},
  };
  for (const auto& c : cases) EXPECT_EQ(velmorra::Lord2KDC(c.in).view(), c.out) << c.in;
}

TEST(Lord2KDC, WhatPassesTheBoundIsLostFromTheEnd) {
  const std::string text = "`1" + std::string(253, 'x');  // 255 characters
  const rtl::String out = velmorra::Lord2KDC(rtl::String(text));
  EXPECT_EQ(out.length(), 255u);
  // Two characters become four, so the 255 grow to 257 and the last two x are lost, which leaves
  // 251 of the 253.
  EXPECT_EQ(out.view(), "~C01" + std::string(251, 'x'));
  // The loss can cut the last code short; the writer then drops it.
  const std::string tail = std::string(252, 'y') + "`1";
  // 252 and four make 256, one too many, so only the code's last digit is lost.
  EXPECT_EQ(velmorra::Lord2KDC(rtl::String(tail)).view(), std::string(252, 'y') + "~C0");
}

// The codes as edits of the string in place, one at a time, each insert
// losing what passes the bound from the end: what the one pass must match.
rtl::String EditedInPlace(rtl::String s) {
  // Each round removes the backtick it found and puts none back, so the search can restart at the
  // front and still ends.
  for (std::size_t p = s.view().find('`'); p != std::string_view::npos; p = s.view().find('`')) {
    const bool hasNext = p + 1 < s.length();
    const char next = hasNext ? static_cast<char>(std::toupper(s[p + 1])) : '\0';
    const std::string_view codes = "1234567890!@#$%";
    // The position picks the digit: '1' at 0 gives 1, '0' at 9 gives A, '%' at 14 gives F.
    const std::size_t at = hasNext ? codes.find(next) : std::string_view::npos;
    if (at != std::string_view::npos) {
      // Erasing comes first: a full 255 shrinks to 253 and the insert then loses two characters,
      // where inserting first would lose four.
      s.erase(p, 2);
      s.insert(p, std::string("~C0") + "123456789ABCDEF"[at]);
    } else {
      // The character after a lone backtick is not rewritten, so `a leaves a small a although the
      // comparison used the capital.
      s.erase(p, next == 'B' ? 2 : 1);
    }
  }
  return s;
}

TEST(Lord2KDC, GivesWhatEditingTheStringInPlaceGives) {
  const char kAlphabet[] = {'`', '`', '1', '0', '%', 'B', 'b', 'x', '~', 'C'};
  // The fixed seed gives the same texts in every run, so a failure can be repeated.
  std::mt19937 random(437);
  for (int round = 0; round < 3000; ++round) {
    std::string text(random() % 256, ' ');
    for (char& c : text) c = kAlphabet[random() % sizeof kAlphabet];
    const rtl::String in(text);
    ASSERT_EQ(velmorra::Lord2KDC(in).view(), EditedInPlace(in).view()) << text;
  }
}

TEST(KDC, ATextWithoutATildeComesBackWholeAndNothingIsWritten) {
  console_test::StartModelConsole(-1);
  velmorra::UseLordColors = false;
  EXPECT_EQ(velmorra::KDC("plain `1").view(), "plain `1");
  velmorra::UseLordColors = true;
  // `b goes with its letter and `x loses only the backtick, so no tilde arises and the translated
  // text comes back.
  EXPECT_EQ(velmorra::KDC("`bno`x code").view(), "nox code");
  EXPECT_EQ(console_test::RowText(1), "");
  EXPECT_EQ(rtl::crt::TextAttr(), 0x07);
}

TEST(KDC, ATextWithATildeIsWrittenAndTheResultIsEmpty) {
  console_test::StartModelConsole(-1);
  velmorra::UseLordColors = false;
  EXPECT_EQ(velmorra::KDC("a~C0Eb").view(), "");
  EXPECT_EQ(console_test::RowText(1), "ab");
  EXPECT_EQ(console_test::AttrAt(1, 1), 0x07);
  EXPECT_EQ(console_test::AttrAt(2, 1), 0x0E);
}

TEST(KDC, ACodeCutShortAtTheEndOfAFullTextDoesNothing) {
  console_test::StartModelConsole(-1);
  velmorra::UseLordColors = true;
  velmorra::KDC(rtl::String(std::string(252, 'y') + "`1"));
  EXPECT_EQ(rtl::crt::TextAttr(), 0x07);
  EXPECT_EQ(rtl::crt::WhereY(), 4);  // 252 characters on an 80-column screen
  // 252 is three full rows of 80 and 12 more, so the next free column is 13.
  EXPECT_EQ(rtl::crt::WhereX(), 13);
}

// Anything but a hex digit counts as 0. '\xC1' is 'A' (0x41) with the top bit set and must not
// pass for 10.
TEST(H2N, HexDigitsInEitherCase) {
  const struct {
    char c;
    int value;
  } cases[] = {{'0', 0}, {'9', 9}, {'A', 10}, {'a', 10}, {'F', 15}, {'f', 15},
               {'G', 0}, {'g', 0}, {' ', 0}, {'~', 0}, {'\xC1', 0}};
  for (const auto& c : cases) EXPECT_EQ(velmorra::H2N(c.c), c.value) << c.c;
}

// The first digit is the background and the second the foreground: "1F" is 1 * 16 + 15 = 31, white
// on blue.
TEST(SetColor, GivesTheAttributeOfTheColourPairConstant) {
  using namespace velmorra;
  const struct {
    const char* digits;
    std::int32_t pair;
  } cases[] = {
      {"0B", LightCyanOnBlack}, {"1F", WhiteOnBlue},     {"4E", YellowOnRed},
      {"07", LightGrayOnBlack}, {"00", BlackOnBlack},    {"8F", WhiteOnDarkGray},
      {"FD", LightMagentaOnWhite}, {"EE", YellowOnYellow}, {"F0", BlackOnWhite},
      {"ab", LightCyanOnLightGreen}, {"FF", WhiteOnWhite},
  };
  for (const auto& c : cases) {
    console_test::StartModelConsole(-1);
    SetColor(c.digits);
    EXPECT_EQ(rtl::crt::TextAttr(), c.pair) << c.digits;
  }
}

TEST(SetColor, MissingDigitsCountAsZero) {
  console_test::StartModelConsole(-1);
  velmorra::SetColor("");
  EXPECT_EQ(rtl::crt::TextAttr(), 0x00);
  // The lone digit is the high one: 9 * 16 + 0.
  velmorra::SetColor("9");
  EXPECT_EQ(rtl::crt::TextAttr(), 0x90);
  velmorra::SetColor("1F2");  // a longer value keeps its first two characters
  EXPECT_EQ(rtl::crt::TextAttr(), 0x1F);
}

TEST(Velmattr, ColourNumbersAndPairValues) {
  using namespace velmorra;
  EXPECT_EQ(Black, 0);
  EXPECT_EQ(Blue, 1);
  EXPECT_EQ(Red, 4);
  EXPECT_EQ(Brown, 6);
  EXPECT_EQ(DarkGray, 8);
  EXPECT_EQ(White, 15);
  // A pair is background * 16 + foreground, here 15 * 16 + 13.
  EXPECT_EQ(LightMagentaOnWhite, 253);
  EXPECT_EQ(YellowOnYellow, 238);
  EXPECT_EQ(BlueOnBlack, 1);
  EXPECT_EQ(BlackOnBlue, 16);
  EXPECT_EQ(LightRedOnBrown, 0x6C);
  EXPECT_EQ(UseTint, 0);
}

}  // namespace
