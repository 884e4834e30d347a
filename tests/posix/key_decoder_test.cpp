// Terminal key bytes to DOS keys.
#include "rtl/posix/console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using rtl::console::Key;
using rtl::console::KeyDecoder;

// Keys as text: "c41" for the character 0x41, "s48" for 0 and scan 0x48.
std::string Describe(KeyDecoder& d) {
  std::string out;
  Key key;
  char buf[8];
  while (d.Pop(key)) {
    std::snprintf(buf, sizeof buf, "%s%02X ", key.extended ? "s" : "c",
                  key.extended ? key.scan : key.ch);
    out += buf;
  }
  return out;
}

std::string Decode(std::string_view bytes) {
  KeyDecoder d;
  for (char c : bytes) d.Feed(static_cast<unsigned char>(c));
  return Describe(d);
}

struct DecodeCase {
  const char* bytes;
  const char* keys;
};

template <std::size_t N>
void ExpectDecodes(const DecodeCase (&cases)[N]) {
  for (const DecodeCase& c : cases) {
    EXPECT_EQ(Decode(c.bytes), c.keys) << testing::PrintToString(c.bytes);
  }
}

TEST(KeyDecoder, SequencesOfTheCommonTerminals) {
  const DecodeCase cases[] = {
      {"a", "c61 "},
      {"\r", "c0D "},
      {"\x7f", "c7F "},                    // Backspace of Linux terminals
      {"\x03\x1c\x1a\x13\x11", "c03 c1C c1A c13 c11 "},
      {"\x1b[A\x1b[B\x1b[C\x1b[D", "s48 s50 s4D s4B "},
      {"\x1bOA\x1bOD", "s48 s4B "},         // application cursor mode
      {"\x1b[H\x1b[F\x1bOH\x1bOF", "s47 s4F s47 s4F "},
      {"\x1b[1~\x1b[4~\x1b[7~\x1b[8~", "s47 s4F s47 s4F "},  // vt220, rxvt
      {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", "s52 s53 s49 s51 "},
      {"\x1bOP\x1bOQ\x1bOR\x1bOS", "s3B s3C s3D s3E "},
      {"\x1b[11~\x1b[15~\x1b[17~\x1b[21~", "s3B s3F s40 s44 "},
      {"\x1b[23~\x1b[24~", "s85 s86 "},
      {"\x1b[[A\x1b[[E", "s3B s3F "},       // Linux console F1, F5
      {"\x1b[1;5D\x1b[1;5C\x1b[1;5H", "s73 s74 s77 "},  // Ctrl
      {"\x1b[1;3A\x1b[3;3~", "s98 sA3 "},   // Alt
      {"\x1b[1;2P\x1b[15;5~\x1b[24;3~", "s54 s62 s8C "},  // Shift-F1, Ctrl-F5, Alt-F12
      {"\x1b[1;2A", "s48 "},                // Shift and a cursor key: as DOS, no change
      {"\x1b[Z", "s0F "},                   // Shift-Tab
      {"\x1bx\x1b" "A\x1b" "1\x1b" "0", "s2D s1E s78 s81 "},  // Alt and a letter or digit
      {"\x1bOM", "c0D "},                   // keypad Enter
  };
  ExpectDecodes(cases);
}

TEST(KeyDecoder, UnknownSequencesAreConsumedWhole) {
  const DecodeCase cases[] = {
      {"\x1b[99~a", "c61 "},
      {"\x1b[200;1;2;3;4;5;6;7;8;9;10xb", "c62 "},  // longer than the decoder keeps
      {"\x1b[<0;10;20Mc", "c63 "},                   // a mouse report
      {"\x1b[?1;2cd", "c64 "},                       // a terminal's reply
      {"\x1bOze", "c65 "},
      {"\x1bO99999999999999kg", "c67 "},            // more digits than a modifier holds
      {"\x1b[[zf", "c66 "},
  };
  ExpectDecodes(cases);
}

TEST(KeyDecoder, ABrokenSequenceGivesWayToTheByteThatBrokeIt) {
  EXPECT_EQ(Decode("\x1b[1\r"), "c0D ");
  EXPECT_EQ(Decode("\x1b[\x1b[A"), "s48 ");
  EXPECT_EQ(Decode("\x1b\r"), "c1B c0D ");  // Esc, then Enter
  EXPECT_EQ(Decode("\x1b\x1b[A"), "c1B s48 ");
  EXPECT_EQ(Decode("\x1b,"), "c1B c2C ");
}

TEST(KeyDecoder, ALoneEscIsAKeyOnlyAfterTheTimeout) {
  KeyDecoder d;
  d.Feed(0x1B);
  EXPECT_TRUE(d.WantsTimeout());
  EXPECT_EQ(Describe(d), "");
  d.Timeout();
  EXPECT_EQ(Describe(d), "c1B ");
  EXPECT_FALSE(d.WantsTimeout());
}

TEST(KeyDecoder, InsideASequenceThereIsNoTimeout) {
  KeyDecoder d;
  for (char c : std::string_view("\x1b[1;5")) d.Feed(static_cast<unsigned char>(c));
  EXPECT_FALSE(d.WantsTimeout());
  d.Timeout();  // a slow link: the rest comes later
  d.Feed('A');
  EXPECT_EQ(Describe(d), "s8D ");
}

TEST(KeyDecoder, TypedUtf8BecomesItsCodePage437Byte) {
  const DecodeCase cases[] = {
      {"é", "c82 "},   {"ü", "c81 "},  {"ß", "cE1 "},  {"░", "cB0 "},  {"£", "c9C "},
      {"€", ""},       // not in the code page: ignored
      {"😀x", "c78 "},  // four bytes, not in the code page
      {"☺", ""},       // the glyph of a control byte is no text
  };
  ExpectDecodes(cases);
}

// A code page 437 terminal taken for a UTF-8 one types bytes that cannot
// be UTF-8: each is the code page 437 character it is, none is lost.
TEST(KeyDecoder, BytesThatCannotBeUtf8AreCodePage437Characters) {
  const DecodeCase cases[] = {
      {"\x81", "c81 "},               // ü: a continuation byte with no lead
      {"J\x9a" "rgen", "c4A c9A c72 c67 c65 c6E "},  // Ü
      {"\xc3" "a", "cC3 c61 "},       // a lead byte the next byte does not continue
      {"\xc3\r", "cC3 c0D "},
      {"\xe2\x95" "x", "cE2 c95 c78 "},  // a character cut short after two bytes
      {"\xc0\x80", "cC0 c80 "},      // an overlong form
      {"\xe0\x80\x80", "cE0 c80 c80 "},
      {"\xed\xa0\x80", "cED cA0 c80 "},  // a surrogate
      {"\xf4\x90\x80\x80", "cF4 c90 c80 c80 "},  // past U+10FFFF
      {"\xff" "b", "cFF c62 "},       // no lead byte
      {"\xc3\x1b[A", "cC3 s48 "},    // a key's sequence ends it too
  };
  ExpectDecodes(cases);
}

TEST(KeyDecoder, AnUnfinishedUtf8CharacterIsTakenAtTheTimeout) {
  KeyDecoder d;
  d.Feed(0xE2);
  d.Feed(0x95);
  EXPECT_TRUE(d.WantsTimeout());
  EXPECT_EQ(Describe(d), "");
  d.Timeout();
  EXPECT_EQ(Describe(d), "cE2 c95 ");
  EXPECT_FALSE(d.WantsTimeout());
}

// The answer to the start-up's question that comes after it stopped
// waiting (row 2, as the question asks from there) is consumed whole; the
// same form on row 1 is xterm's Shift-F3 and friends.
TEST(KeyDecoder, ALateCursorReportIsNoKey) {
  const DecodeCase cases[] = {
      {"\x1b[2;2Ra", "c61 "},
      {"\x1b[2;3R", ""},
      {"\x1b[40;132R", ""},
      {"\x1b[1;2R", "s56 "},  // Shift-F3
      {"\x1b[1;5R", "s60 "},  // Ctrl-F3
  };
  ExpectDecodes(cases);
}

TEST(KeyDecoder, BytesMayArriveOneByOne) {
  KeyDecoder d;
  std::string keys;
  for (char c : std::string_view("\x1b[15~é\x1bOP")) {
    d.Feed(static_cast<unsigned char>(c));
    keys += Describe(d);
  }
  EXPECT_EQ(keys, "s3F c82 s3B ");
}

}  // namespace
