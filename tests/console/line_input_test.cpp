// The line input and ReadKey with keys from a pipe: editing keys, the
// length limit, echo, Enter and the end of the input.
#include <gtest/gtest.h>

#include <string>

#include "tests/console/console_fixture.h"

namespace {

using console_test::PipedKeys;
using console_test::RowText;
using namespace rtl::crt;
using namespace std::literals;

struct Answer {
  std::string line;
  std::string echo;  // row 1 afterwards
  int x;
  int y;
};

Answer ReadOneLine(std::string_view keys, std::string_view prompt = "> ") {
  PipedKeys input(keys);
  console_test::StartModelConsole(input.fd());
  WriteText(prompt);
  rtl::String line;
  ReadLine(line);
  return {std::string(line.view()), RowText(1), WhereX(), WhereY()};
}

TEST(LineInput, EditingKeys) {
  struct Case {
    std::string_view keys;
    const char* line;
  } cases[] = {
      {"sysop\r"sv, "sysop"},
      {"abc\b\r"sv, "ab"},            // Backspace (Ctrl-H)
      {"abc\x7f\x7f\r"sv, "a"},       // Backspace of Linux terminals
      {"abc\x13\r"sv, "ab"},          // Ctrl-S
      {"\b\bab\r"sv, "ab"},           // nothing to erase
      {"abc\x1b" "de\r"sv, "de"},     // Esc erases the whole line
      {"abc\x01" "d\r"sv, "d"},       // Ctrl-A too
      {"abcd\b\b\x04\r"sv, "abc"},    // Ctrl-D brings back one erased character
      {"abcd\b\b\x04\x04\x04\r"sv, "abcd"},  // ... no more than were erased
      {"abcd\x1b\x06\r"sv, "abcd"},   // Ctrl-F brings back all
      {"abcd\b\bx\x04\r"sv, "abxd"},  // typing over an erased character keeps the rest
      {"\x06\x04z\r"sv, "z"},         // nothing erased yet
      {"a\x1a\x03\x1c\tb\x00\r"sv, "ab"},  // other control keys are ignored
      {" \r"sv, " "},
      {"\r"sv, ""},
      {"\xe9t\xe9\r"sv, "\xe9t\xe9"},  // bytes above 127 are text
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadOneLine(c.keys).line, c.line) << testing::PrintToString(std::string(c.keys));
  }
}

TEST(LineInput, EchoesWhatIsTypedAndErased) {
  const Answer a = ReadOneLine("abc\bd\r");
  EXPECT_EQ(a.echo, "> abd");
  EXPECT_EQ(a.x, 1);  // Enter: start of the next row
  EXPECT_EQ(a.y, 2);
  EXPECT_EQ(ReadOneLine("abc\x1b\r").echo, ">");
}

TEST(LineInput, EchoIsInTheCurrentAttribute) {
  PipedKeys input("ab\r");
  console_test::StartModelConsole(input.fd());
  SetTextAttr(0x0D);
  rtl::String line;
  ReadLine(line);
  EXPECT_EQ(console_test::AttrAt(1, 1), 0x0D);
  EXPECT_EQ(console_test::AttrAt(2, 1), 0x0D);
}

TEST(LineInput, TakesAtMost126Characters) {
  const Answer a = ReadOneLine(std::string(130, 'x') + "\r", "");
  EXPECT_EQ(a.line, std::string(126, 'x'));
  // Erasing across the row boundary steps back into the row above.
  const Answer b = ReadOneLine(std::string(82, 'y') + "\b\b\b\r", "");
  EXPECT_EQ(b.line, std::string(79, 'y'));
  EXPECT_EQ(RowText(1), std::string(79, 'y'));
  EXPECT_EQ(RowText(2), "");
}

TEST(LineInput, CrLfIsOneEnterAndLfAloneIsOne) {
  PipedKeys input("one\r\ntwo\nthree\r\rfive");
  console_test::StartModelConsole(input.fd());
  const char* expected[] = {"one", "two", "three", "", "five", ""};
  for (const char* line : expected) {
    rtl::String got;
    ReadLine(got);
    EXPECT_EQ(got.view(), line);
  }
}

TEST(LineInput, TheEndOfTheInputIsEnter) {
  const Answer a = ReadOneLine("half");
  EXPECT_EQ(a.line, "half");
  EXPECT_EQ(a.y, 2);
  EXPECT_EQ(ReadOneLine("").line, "");
}

TEST(LineInput, ReadsNothingWhileAnIOErrorIsPending) {
  PipedKeys input("typed\r");
  console_test::StartModelConsole(input.fd());
  rtl::InOutRes = 5;
  rtl::String line("old");
  ReadLine(line);
  EXPECT_EQ(line.view(), "");
  rtl::InOutRes = 0;
  ReadLine(line);
  EXPECT_EQ(line.view(), "typed");
}

TEST(ReadKey, PipedBytesAreKeysAndTheEndIsEnter) {
  PipedKeys input("a\x1b\r\n\n\x00z"sv);
  console_test::StartModelConsole(input.fd());
  const int expected[] = {'a', 27, 13, 13, 0, 'z', 13, 13};
  for (int key : expected) EXPECT_EQ(static_cast<unsigned char>(ReadKey()), key);
}

TEST(ReadKey, CtrlCPendingEndsTheRunBeforeAnyKeyIsRead) {
  PipedKeys input("k");
  console_test::StartModelConsole(input.fd());
  rtl::BreakPending = 1;
  EXPECT_THROW(ReadKey(), rtl::ProgramExit);
  EXPECT_EQ(RowText(1), "^C");
}

}  // namespace
