// Keys of the Windows console, from the event ReadConsoleInputW gives to the
// DOS key ReadKey returns: each event is its keys at once, with no escape
// sequence in between and no wait for one.
#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include "rtl/win32/console/keyevents.h"

namespace {

using rtl::console::Key;

constexpr DWORD kShift = SHIFT_PRESSED;
// The left-hand keys stand for plain Ctrl and Alt. Right Alt is kept for the AltGr case, because
// Windows reports AltGr as left Ctrl together with right Alt.
constexpr DWORD kCtrl = LEFT_CTRL_PRESSED;
constexpr DWORD kAlt = LEFT_ALT_PRESSED;

struct KeyCase {
  const char* name;
  WORD vk;
  wchar_t ch;
  DWORD modifiers;
  bool down;
  // Empty when the event must give no key, in the order of delivery when it gives two.
  std::vector<Key> expected;
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

// A character key has its code page byte in ch and no scan code; an extended key, built by Scan,
// has ch 0 and its code in scan.
Key Char(unsigned char c) { return Key{c, 0, false}; }
Key Scan(unsigned char s) { return Key{0, s, true}; }

std::vector<Key> Decode(const KEY_EVENT_RECORD& event) {
  const rtl::win32::EventKeys keys = rtl::win32::KeysOfEvent(event);
  // Only the first count entries of the array belong to the event, so the rest are left out of the
  // comparison.
  return std::vector<Key>(keys.keys.begin(), keys.keys.begin() + static_cast<long>(keys.count));
}

class ConsoleKeyTest : public testing::TestWithParam<KeyCase> {};

TEST_P(ConsoleKeyTest, GivesTheDosKey) {
  const KeyCase& c = GetParam();
  KEY_EVENT_RECORD event{};
  event.bKeyDown = c.down ? TRUE : FALSE;
  // One repetition, so the expected list holds the keys of a single press.
  event.wRepeatCount = 1;
  event.wVirtualKeyCode = c.vk;
  event.uChar.UnicodeChar = c.ch;
  event.dwControlKeyState = c.modifiers;
  const std::vector<Key> got = Decode(event);
  // Stops the test on a mismatch, because the loop below indexes the expected keys by the size of
  // what was decoded.
  ASSERT_EQ(got.size(), c.expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].ch, c.expected[i].ch) << "key " << i;
    EXPECT_EQ(got[i].scan, c.expected[i].scan) << "key " << i;
    EXPECT_EQ(got[i].extended, c.expected[i].extended) << "key " << i;
  }
}

// Modifiers choose the code: F1 gives 0x3B, with Shift 0x54 and with Alt 0x68, and Alt prevails
// when Ctrl is held too. Alt with a letter or digit gives one extended key, but Alt with a bracket
// or an accented letter gives two: Esc (27), then the character, so U+00E9 becomes 27 and 0x82.
// Left Ctrl with right Alt types the character itself, here '@'.
INSTANTIATE_TEST_SUITE_P(
    Keys, ConsoleKeyTest,
    testing::Values(
        KeyCase{"letter", 'A', L'a', 0, true, {Char('a')}},
        KeyCase{"code_page_letter", 0, L'\u00C4', 0, true, {Char(0x8E)}},
        KeyCase{"enter", VK_RETURN, L'\r', 0, true, {Char(13)}},
        KeyCase{"escape", VK_ESCAPE, L'\x1b', 0, true, {Char(27)}},
        KeyCase{"escape_without_its_character", VK_ESCAPE, 0, 0, true, {Char(27)}},
        KeyCase{"key_up_is_ignored", 'A', L'a', 0, false, {}},
        KeyCase{"shift_alone_gives_nothing", VK_SHIFT, 0, kShift, true, {}},
        KeyCase{"character_outside_code_page", 0, L'\u20AC', 0, true, {}},
        KeyCase{"up", VK_UP, 0, 0, true, {Scan(0x48)}},
        KeyCase{"ctrl_left", VK_LEFT, 0, kCtrl, true, {Scan(0x73)}},
        KeyCase{"alt_down", VK_DOWN, 0, kAlt, true, {Scan(0xA0)}},
        KeyCase{"home", VK_HOME, 0, 0, true, {Scan(0x47)}},
        KeyCase{"delete", VK_DELETE, 0, 0, true, {Scan(0x53)}},
        KeyCase{"ctrl_page_down", VK_NEXT, 0, kCtrl, true, {Scan(0x76)}},
        KeyCase{"f1", VK_F1, 0, 0, true, {Scan(0x3B)}},
        KeyCase{"shift_f1", VK_F1, 0, kShift, true, {Scan(0x54)}},
        KeyCase{"f5", VK_F5, 0, 0, true, {Scan(0x3F)}},
        KeyCase{"alt_f10", VK_F10, 0, kAlt, true, {Scan(0x71)}},
        KeyCase{"f12", VK_F12, 0, 0, true, {Scan(0x86)}},
        KeyCase{"shift_tab", VK_TAB, L'\t', kShift, true, {Scan(0x0F)}},
        KeyCase{"alt_x", 'X', L'x', kAlt, true, {Scan(0x2D)}},
        KeyCase{"altgr_types_its_character", 'Q', L'@', kCtrl | RIGHT_ALT_PRESSED, true,
                {Char('@')}},
        KeyCase{"ctrl_a_is_its_control_key", 'A', L'\x01', kCtrl, true, {Char(0x01)}},
        KeyCase{"alt_digit", '1', L'1', kAlt, true, {Scan(0x78)}},
        KeyCase{"alt_zero", '0', L'0', kAlt, true, {Scan(0x81)}},
        KeyCase{"alt_shift_o_is_alt_o", 'O', L'O', kAlt | kShift, true, {Scan(0x18)}},
        KeyCase{"alt_bracket_is_esc_and_bracket", VK_OEM_4, L'[', kAlt, true,
                {Char(27), Char('[')}},
        KeyCase{"alt_code_page_letter", 0, L'\u00E9', kAlt, true, {Char(27), Char(0x82)}},
        KeyCase{"ctrl_alt_f1_is_alt_f1", VK_F1, 0, kCtrl | kAlt, true, {Scan(0x68)}}),
    [](const testing::TestParamInfo<KeyCase>& p) { return std::string(p.param.name); });

TEST(ConsoleKeyRepeat, AHeldKeyGivesItsRepeatCount) {
  KEY_EVENT_RECORD event{};
  event.bKeyDown = TRUE;
  // Windows may fold the repeats of a held key into one event, so a count of 3 must come out as
  // three keys, or presses would be lost.
  event.wRepeatCount = 3;
  event.wVirtualKeyCode = VK_RIGHT;
  const std::vector<Key> got = Decode(event);
  ASSERT_EQ(got.size(), 3u);
  for (const Key& key : got) EXPECT_EQ(key.scan, 0x4D);
}

}  // namespace
