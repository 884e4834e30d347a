/*
 * Checks the bounded string: what does not fit is cut from the end, and a byte of any value counts
 * as a character.
 */
#include "rtl/bstring.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using rtl::BString;
using rtl::String;

TEST(BString, AssignmentKeepsTheFirstNCharacters) {
  BString<5> s("abcdefgh");
  EXPECT_EQ(s.view(), "abcde");
  BString<3> t(s);
  EXPECT_EQ(t.view(), "abc");
  BString<10> u(t);
  EXPECT_EQ(u.view(), "abc");
}

TEST(BString, HoldsEveryByteIncludingNulAndHighCodes) {
  // The explicit length of 5 is needed because the literal starts with a NUL and would otherwise
  // give an empty string.
  const std::string bytes("\x00\x1a\xff\x80z", 5);
  BString<10> s(bytes);
  ASSERT_EQ(s.length(), 5u);
  EXPECT_EQ(s[0], 0x00);
  EXPECT_EQ(s[2], 0xFF);
  EXPECT_EQ(s.view(), bytes);
}

TEST(BString, JoinStopsAt255Characters) {
  String a(std::string(200, 'a'));
  String b(std::string(100, 'b'));
  String joined = a + b;
  EXPECT_EQ(joined.length(), 255u);
  EXPECT_EQ(joined[199], 'a');
  EXPECT_EQ(joined[200], 'b');
  EXPECT_EQ(joined[254], 'b');
  // A sum is not held to the bound of its left operand: six characters come out of a BString<4>.
  EXPECT_EQ((BString<4>("ab") + "cd" + "ef").view(), "abcdef");
}

TEST(BString, InsertLosesTheEndBeyondTheBound) {
  BString<6> s("abcdef");
  s.insert(2, "XY");
  EXPECT_EQ(s.view(), "abXYcd");
  s.erase(1, 2);
  EXPECT_EQ(s.view(), "aYcd");
  // Asks for ten characters where only the d is left; a start beyond the end, as with 9 below,
  // changes nothing.
  s.erase(3, 10);
  EXPECT_EQ(s.view(), "aYc");
  s.erase(9, 1);
  EXPECT_EQ(s.view(), "aYc");
}

TEST(BString, AppendReportsWhatWasCut) {
  BString<3> s("ab");
  EXPECT_FALSE(s.append("cd"));
  EXPECT_EQ(s.view(), "abc");
  EXPECT_FALSE(s.push_back('x'));
  EXPECT_TRUE(s.full());
}

}  // namespace
