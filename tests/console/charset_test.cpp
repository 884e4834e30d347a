// The locale's character set: what each code page 437 byte is sent as, and
// what a typed byte of an 8-bit set, or a typed character of a multibyte
// set, comes back as.
#include "rtl/console/charset.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "rtl/posix/console/key_decoder.h"
#include "rtl/posix/console/typed_charset.h"
#include "tests/support/localedef.h"
#include "tests/support/scratch_dir.h"

namespace {

using rtl::console::CodePageByteFromTyped;
using rtl::console::ShownGlyph;
using rtl::console::UseCharacterSet;

// Every test leaves the console's set as the others expect it.
class CharacterSet : public testing::Test {
 protected:
  void TearDown() override { UseCharacterSet("UTF-8"); }
};

struct GlyphCase {
  const char* codeset;
  unsigned char cp437;
  const char* shown;
};

TEST_F(CharacterSet, EachGlyphAsTheSetHasItOrAnAsciiStandIn) {
  const GlyphCase cases[] = {
      {"UTF-8", 0x82, "\xC3\xA9"},          // é
      {"UTF-8", 0xC9, "\xE2\x95\x94"},      // ╔
      {"utf8", 0xB0, "\xE2\x96\x91"},       // ░, the set's name in any spelling
      {"ISO-8859-1", 0x82, "\xE9"},         // é
      {"ISO-8859-1", 0x81, "\xFC"},         // ü
      {"ISO-8859-1", 0x9C, "\xA3"},         // £
      {"ISO-8859-1", 0xF1, "\xB1"},         // ±
      {"ISO-8859-1", 0xFA, "\xB7"},         // ·
      {"ISO-8859-1", 0xAB, "\xBD"},         // ½
      {"ISO-8859-1", 0xFF, "\xA0"},         // the no-break space
      {"ISO-8859-1", 0x14, "\xB6"},         // ¶ of the control byte's glyph
      {"ISO-8859-1", 0xC9, "+"},            // ╔
      {"ISO-8859-1", 0xCD, "-"},            // ═
      {"ISO-8859-1", 0xC4, "-"},            // ─
      {"ISO-8859-1", 0xBA, "|"},            // ║
      {"ISO-8859-1", 0xB3, "|"},            // │
      {"ISO-8859-1", 0xC5, "+"},            // ┼
      {"ISO-8859-1", 0xB1, "#"},            // ▒
      {"ISO-8859-1", 0xDB, "#"},            // █
      {"ISO-8859-1", 0xFE, "#"},            // ■
      {"ISO-8859-1", 0xE0, "?"},            // α
      {"ISO-8859-1", 0x01, "?"},            // ☺
      {"ISO-8859-1", 0x00, " "},
      {"ISO-8859-1", 'A', "A"},
      {"ISO-8859-15", 0x82, "\xE9"},        // é is in -15 too
      {"ISO-8859-15", 0xAB, "?"},           // ½: -15 has œ in its place
      {"ISO-8859-15", 0xAC, "?"},           // ¼: Œ there
      {"ANSI_X3.4-1968", 0x82, "?"},        // the C locale: ASCII only
      {"ANSI_X3.4-1968", 0xC9, "+"},
      {"ANSI_X3.4-1968", 0xFF, " "},
      {"ANSI_X3.4-1968", '~', "~"},
      {"NO-SUCH-SET", 0x82, "?"},           // a set the system cannot convert to
      {"IBM437", 0x82, "\x82"},             // code page 437: the byte itself
      {"IBM437", 0x81, "\x81"},             // 0x80-0x9F are letters there
      {"IBM437", 0x9C, "\x9C"},             // £
      {"IBM437", 0xC9, "\xC9"},             // ╔
      {"IBM437", 0xB0, "\xB0"},             // ░
      {"IBM437", 0xFF, "\xFF"},
      {"IBM437", 'A', "A"},
      {"IBM437", 0x01, "?"},                // control bytes: the stand-ins
      {"IBM437", 0x14, "?"},
      {"IBM437", 0x00, " "},
      {"IBM437", 0x7F, "?"},
      {"CP437", 0x82, "\x82"},              // the set's other names
      {"437", 0x82, "\x82"},
      {"ibm-437", 0x82, "\x82"},
  };
  for (const GlyphCase& c : cases) {
    UseCharacterSet(c.codeset);
    EXPECT_EQ(ShownGlyph(c.cp437), c.shown) << c.codeset << " byte " << int{c.cp437};
  }
}

// Terminals that are not UTF-8 take 0x80-0x9F for C1 controls, which eat
// the characters after them.
// A code page 437 terminal acts on the control bytes: none is sent raw.
TEST_F(CharacterSet, NoRawControlByteOnACodePage437Terminal) {
  UseCharacterSet("IBM437");
  for (int b = 0; b < 256; ++b) {
    const std::string shown(ShownGlyph(static_cast<unsigned char>(b)));
    ASSERT_EQ(shown.size(), 1u) << "byte " << b;
    const auto byte = static_cast<unsigned char>(shown[0]);
    EXPECT_FALSE(byte < 0x20 || byte == 0x7F) << "byte " << b << " sent as " << int{byte};
    if (b >= 0x20 && b != 0x7F) {
      EXPECT_EQ(byte, b);
    }
  }
}

TEST_F(CharacterSet, NoC1ByteOutsideUtf8) {
  for (const char* codeset : {"ISO-8859-1", "ISO-8859-15", "CP1252", "KOI8-R", "ANSI_X3.4-1968"}) {
    UseCharacterSet(codeset);
    for (int b = 0; b < 256; ++b) {
      const std::string shown(ShownGlyph(static_cast<unsigned char>(b)));
      ASSERT_EQ(shown.size(), 1u) << codeset << " byte " << b;
      const auto byte = static_cast<unsigned char>(shown[0]);
      EXPECT_FALSE(byte >= 0x80 && byte <= 0x9F) << codeset << " byte " << b << " sent as " << int{byte};
      EXPECT_FALSE(byte < 0x20) << codeset << " byte " << b << " sent as a control";
    }
  }
}

struct TypedCase {
  const char* codeset;
  unsigned char typed;
  int cp437;  // -1: ignored
};

TEST_F(CharacterSet, TypedBytesOfAnEightBitSetBecomeTheirCodePageByte) {
  const TypedCase cases[] = {
      {"ISO-8859-1", 0xE9, 0x82},  // é
      {"ISO-8859-1", 0xC9, 0x90},  // É
      {"ISO-8859-1", 0xA3, 0x9C},  // £
      {"ISO-8859-1", 0xFF, 0x98},  // ÿ
      {"ISO-8859-1", 0xA0, 0xFF},  // the no-break space
      {"ISO-8859-1", 0xC3, -1},    // Ã: not in the code page
      {"ISO-8859-1", 0x85, -1},    // a C1 control is no character
      {"ISO-8859-1", 'a', 'a'},
      {"ISO-8859-15", 0xBD, -1},   // œ
      {"ISO-8859-15", 0xE9, 0x82},
      {"ANSI_X3.4-1968", 0xE9, -1},
      {"IBM437", 0x81, 0x81},      // ü as itself
      {"IBM437", 0x9C, 0x9C},
      {"IBM437", 0xE1, 0xE1},      // ß
      {"IBM437", 0xFF, 0xFF},
  };
  for (const TypedCase& c : cases) {
    UseCharacterSet(c.codeset);
    EXPECT_EQ(CodePageByteFromTyped(c.typed), c.cp437) << c.codeset << " byte " << int{c.typed};
  }
}

// The key decoder reads one byte per character in an 8-bit set, and UTF-8
// whole sequences. In an 8-bit set, a UTF-8 character whose bytes came in
// together (as one read finds them) is read as UTF-8: a UTF-8 terminal
// taken for an 8-bit one still has its letters stored.
TEST_F(CharacterSet, TheKeyDecoderFollowsTheSet) {
  struct Case {
    const char* codeset;
    std::string bytes;
    bool together;  // every byte arrived with those after it
    std::string keys;
  } cases[] = {
      {"ISO-8859-1", "s\xE9\xFC", false, "s\x82\x81"},
      {"ISO-8859-1", "\xC3\xA9", false, ""},  // Ã and ©, which the code page lacks
      {"ISO-8859-1", "\xC3\xA9", true, "\x82"},
      {"ANSI_X3.4-1968", "s\xE9", false, "s"},
      {"ANSI_X3.4-1968", "J\xC3\xBCrgen", true, "J\x81rgen"},
      {"UTF-8", "s\xC3\xA9", false, "s\x82"},
      {"IBM437", "s\x82\x81\xE1", false, "s\x82\x81\xE1"},
      {"IBM437", "s\x82\x81\xE1", true, "s\x82\x81\xE1"},  // no UTF-8 among them
      {"IBM437", "J\xC3\xBCrgen", true, "J\x81rgen"},
      {"IBM437", "\xC3\xBC", false, "\xC3\xBC"},  // ├╝, typed one by one
      {"IBM437", "\xE2\x95\x94" "a", true, "\xC9" "a"},  // ╔ in three bytes
      {"IBM437", "\xE2\x95" "a", true, "\xE2\x95" "a"},  // cut short: Γ and ò
  };
  for (const Case& c : cases) {
    UseCharacterSet(c.codeset);
    rtl::console::KeyDecoder d;
    for (std::size_t i = 0; i < c.bytes.size(); ++i) {
      d.Feed(static_cast<unsigned char>(c.bytes[i]), c.together ? c.bytes.size() - i - 1 : 0);
    }
    std::string keys;
    rtl::console::Key key;
    while (d.Pop(key)) keys += static_cast<char>(key.ch);
    EXPECT_EQ(keys, c.keys) << c.codeset << " " << testing::PrintToString(c.bytes);
  }
}

// The terminal's answer decides first: UTF-8 whatever the locale and type;
// an 8-bit terminal gets code page 437 unless the locale names a set
// beyond ASCII. Without an answer, a PC or BBS terminal type gets code page
// 437, and otherwise the set follows the locale's name where it says
// UTF-8, code page 437, C or POSIX (installed or not), else the system's
// answer.
using rtl::console::TerminalAnswer;

struct LocaleCase {
  const char* name;
  const char* lcAll;
  const char* lcCtype;
  const char* lang;
  const char* term;
  const char* shownE;  // what é (0x82) goes out as
  TerminalAnswer answer = TerminalAnswer::None;
};

void PrintTo(const LocaleCase& c, std::ostream* os) { *os << c.name; }

class LocaleAndType : public testing::TestWithParam<LocaleCase> {
 protected:
  void TearDown() override {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG", "TERM"}) {
      const auto& [set, value] = saved_[name];
      if (set) {
        setenv(name, value.c_str(), 1);
      } else {
        unsetenv(name);
      }
    }
    UseCharacterSet("UTF-8");
  }
  void SetUp() override {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG", "TERM"}) {
      const char* value = getenv(name);
      saved_[name] = {value != nullptr, value != nullptr ? value : ""};
    }
  }
  static void Put(const char* name, const char* value) {
    if (value == nullptr) {
      unsetenv(name);
    } else {
      setenv(name, value, 1);
    }
  }

 private:
  std::map<std::string, std::pair<bool, std::string>> saved_;
};

TEST_P(LocaleAndType, DecideTheBytesSent) {
  const LocaleCase& c = GetParam();
  Put("LC_ALL", c.lcAll);
  Put("LC_CTYPE", c.lcCtype);
  Put("LANG", c.lang);
  Put("TERM", c.term);
  rtl::console::UseTerminalCharacterSet(c.answer);
  EXPECT_EQ(std::string(ShownGlyph(0x82)), c.shownE);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, LocaleAndType,
    testing::Values(
        LocaleCase{"Utf8", nullptr, nullptr, "C.UTF-8", "xterm-256color", "\xC3\xA9"},
        LocaleCase{"Utf8NotInstalled", "sv_SE.utf8", nullptr, nullptr, "xterm", "\xC3\xA9"},
        LocaleCase{"PcTypeBeatsUtf8WithoutAnAnswer", nullptr, nullptr, "C.UTF-8", "ansi", "\x82"},
        LocaleCase{"CLocale", "C", nullptr, "C.UTF-8", "xterm", "?"},
        LocaleCase{"PosixByLcCtype", nullptr, "POSIX", "C.UTF-8", "xterm", "?"},
        LocaleCase{"NoLocaleAtAll", nullptr, nullptr, nullptr, "xterm", "?"},
        LocaleCase{"NotInstalled", "xx_YY", nullptr, nullptr, "vt100", "?"},
        LocaleCase{"Cp437Named", "en_US.CP437", nullptr, nullptr, "xterm", "\x82"},
        LocaleCase{"Ibm437Named", nullptr, nullptr, "en_US.IBM437", "xterm", "\x82"},
        LocaleCase{"437Named", nullptr, "de_DE.437", nullptr, "xterm", "\x82"},
        LocaleCase{"CWithAnsi", "C", nullptr, nullptr, "ansi", "\x82"},
        LocaleCase{"CWithSyncterm", "C", nullptr, nullptr, "syncterm", "\x82"},
        LocaleCase{"CWithAnsiBbs", "C", nullptr, nullptr, "ansi-bbs", "\x82"},
        LocaleCase{"NoLocaleWithPcansi", nullptr, nullptr, nullptr, "pcansi-25", "\x82"},
        LocaleCase{"PosixWithAnsiSys", "POSIX", nullptr, nullptr, "ansi.sys", "\x82"},
        LocaleCase{"Latin1NameWithAnsi", "xx_YY.ISO-8859-1", nullptr, nullptr, "ansi", "\x82"},
        LocaleCase{"NoTerm", "C", nullptr, nullptr, nullptr, "?"},
        LocaleCase{"Utf8AnswerBeatsCAndAPcType", "C", nullptr, nullptr, "ansi", "\xC3\xA9",
                   TerminalAnswer::Utf8},
        LocaleCase{"EightBitAnswerInUtf8", nullptr, nullptr, "C.UTF-8", "xterm", "\x82",
                   TerminalAnswer::EightBit},
        LocaleCase{"EightBitAnswerInC", "C", nullptr, nullptr, "xterm-256color", "\x82",
                   TerminalAnswer::EightBit},
        LocaleCase{"EightBitAnswerInALocaleNotInstalled", "xx_YY.ISO-8859-1", nullptr, nullptr,
                   "xterm", "\x82", TerminalAnswer::EightBit},
        LocaleCase{"EightBitAnswerKeepsACodePage437Locale", nullptr, nullptr, "en_US.CP437",
                   "xterm", "\x82", TerminalAnswer::EightBit}),
    [](const testing::TestParamInfo<LocaleCase>& row) { return std::string(row.param.name); });
// A multibyte set's character is read whole by the locale's own rules, its
// later bytes never taken for characters of their own; a key that no such
// character holds (Enter, Esc and a sequence, a space) ends a broken one
// and still counts. The locales are made with localedef.
struct MultibyteKeysCase {
  const char* name;
  const char* locale;
  std::string bytes;
  std::string keys;  // a key without a character as '<' scan code '>'
};

const MultibyteKeysCase kMultibyteKeys[] = {
    {"katakana_is_no_letter", "ja_JP.SJIS", "a\x83\x41" "b", "ab"},
    {"alpha_in_two_bytes", "ja_JP.SJIS", "\x83\xBF", "\xE0"},
    {"half_width_katakana_in_one_byte", "ja_JP.SJIS", "\xB1" "a", "a"},
    {"enter_after_a_lead_byte", "ja_JP.SJIS", "\x83\r", "\r"},
    {"cursor_key_after_a_lead_byte", "ja_JP.SJIS", "\x83\x1b[A", "<72>"},
    {"space_after_a_lead_byte", "ja_JP.SJIS", "\x83 b", " b"},
    {"yen_in_four_bytes", "zh_CN.GB18030", "\x81\x30\x84\x36", "\x9D"},
    {"digits_inside_four_bytes", "zh_CN.GB18030", "\x81\x30\x81\x30", ""},
    {"enter_inside_four_bytes", "zh_CN.GB18030", "\x81\x30\r", "\r"},
};

class MultibyteKeys : public testing::TestWithParam<MultibyteKeysCase> {
 protected:
  static void SetUpTestSuite() { locales_ = std::make_unique<testsupport::ScratchDir>("keylocales"); }
  static void TearDownTestSuite() { locales_.reset(); }
  void TearDown() override {
    unsetenv("LC_ALL");
    unsetenv("LOCPATH");
    UseCharacterSet("UTF-8");
  }

  // Makes the locale ("ja_JP.SJIS": ja_JP in SHIFT_JIS); false when
  // localedef refuses it.
  static bool MakeLocale(const std::string& locale) {
    const std::string source = locale.substr(0, locale.find('.'));
    const std::string charmap = locale.ends_with(".SJIS") ? "SHIFT_JIS" : locale.substr(source.size() + 1);
    return testsupport::MakeLocale(source, charmap, locales_->path() + "/" + locale);
  }

  static inline std::unique_ptr<testsupport::ScratchDir> locales_;
};

TEST_P(MultibyteKeys, ACharacterIsReadWhole) {
  const MultibyteKeysCase& c = GetParam();
  if (!MakeLocale(c.locale)) GTEST_SKIP() << "localedef could not make " << c.locale;
  setenv("LOCPATH", locales_->path().c_str(), 1);
  setenv("LC_ALL", c.locale, 1);
  rtl::console::UseTerminalCharacterSet(rtl::console::TerminalAnswer::None);
  ASSERT_TRUE(rtl::console::CharacterSetIsMultibyte());
  rtl::console::KeyDecoder d;
  for (char ch : c.bytes) d.Feed(static_cast<unsigned char>(ch));
  std::string keys;
  rtl::console::Key key;
  while (d.Pop(key)) {
    if (key.ch != 0) {
      keys += static_cast<char>(key.ch);
    } else {
      keys.append("<").append(std::to_string(key.scan)).append(">");
    }
  }
  EXPECT_EQ(keys, c.keys);
}

INSTANTIATE_TEST_SUITE_P(Locales, MultibyteKeys, testing::ValuesIn(kMultibyteKeys),
                         [](const testing::TestParamInfo<MultibyteKeysCase>& row) {
                           return std::string(row.param.name);
                         });

}  // namespace
