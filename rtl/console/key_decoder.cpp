/*
 * Turns the bytes a terminal sends, fed one at a time, into DOS keys. Feed passes each byte to the
 * handler of the current state, which stores it, finishes a key, or goes back to Ground and has
 * the same byte read again as the start of something new. Finished keys wait in a ring queue for
 * Pop, since one byte can give no key or two. A lone Esc looks like the start of a sequence, so
 * while WantsTimeout is true the caller has to call Timeout once no further byte comes.
 */
#include "rtl/console/key_decoder.h"

#include "rtl/console/charset.h"
#include "rtl/console/cp437.h"

namespace rtl::console {
namespace {

// The keys that have no character, and their DOS scan codes unmodified,
// with Shift, with Ctrl and with Alt.
enum KeyName : int { Home, Up, PgUp, Left, Right, End, Down, PgDn, Ins, Del, F1 };
constexpr int kFunctionKeys = 12;
// Rows go by KeyName, F1 to F12 last; columns by ModifierColumn. F5 is row F1 + 4, and with Shift
// gives 0x58.
constexpr unsigned char kScan[F1 + kFunctionKeys][4] = {
    {0x47, 0x47, 0x77, 0x97}, {0x48, 0x48, 0x8D, 0x98}, {0x49, 0x49, 0x84, 0x99},
    {0x4B, 0x4B, 0x73, 0x9B}, {0x4D, 0x4D, 0x74, 0x9D}, {0x4F, 0x4F, 0x75, 0x9F},
    {0x50, 0x50, 0x91, 0xA0}, {0x51, 0x51, 0x76, 0xA1}, {0x52, 0x52, 0x92, 0xA2},
    {0x53, 0x53, 0x93, 0xA3}, {0x3B, 0x54, 0x5E, 0x68}, {0x3C, 0x55, 0x5F, 0x69},
    {0x3D, 0x56, 0x60, 0x6A}, {0x3E, 0x57, 0x61, 0x6B}, {0x3F, 0x58, 0x62, 0x6C},
    {0x40, 0x59, 0x63, 0x6D}, {0x41, 0x5A, 0x64, 0x6E}, {0x42, 0x5B, 0x65, 0x6F},
    {0x43, 0x5C, 0x66, 0x70}, {0x44, 0x5D, 0x67, 0x71}, {0x85, 0x87, 0x89, 0x8B},
    {0x86, 0x88, 0x8A, 0x8C},
};
// Alt and a letter a..z.
constexpr unsigned char kAltLetter[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                          0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                          0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
constexpr unsigned char kShiftTab = 0x0F;
constexpr int kNoKey = -1;

// A full queue drops the new key and keeps the older ones in order.
void Push(DecoderState& d, Key key) {
  if (d.count == d.queue.size()) return;
  d.queue[(d.head + d.count) % d.queue.size()] = key;
  ++d.count;
}

void PushChar(DecoderState& d, unsigned char c) { Push(d, Key{c, 0, false}); }
void PushScan(DecoderState& d, unsigned char scan) { Push(d, Key{0, scan, true}); }

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
int ModifierColumn(int parameter) {
  if (parameter < 2) return 0;
  const int bits = parameter - 1;
  // A key gets one column only, so Alt (or Meta) wins over Ctrl and Ctrl over Shift: parameter 6
  // gives bits 5, Shift and Ctrl, and so column 2.
  if ((bits & (2 | 8)) != 0) return 3;
  if ((bits & 4) != 0) return 2;
  return (bits & 1) != 0 ? 1 : 0;
}

void PushNamed(DecoderState& d, int name, int modifier) {
  if (name == kNoKey) return;
  PushScan(d, kScan[name][ModifierColumn(modifier)]);
}

int TildeKey(int number) {
  switch (number) {
    case 1: case 7: return Home;
    case 2: return Ins;
    case 3: return Del;
    case 4: case 8: return End;
    case 5: return PgUp;
    case 6: return PgDn;
    // The numbers skip 16 and 22, so each run has its own offset: 17 gives F1 + 5, which is F6,
    // and 24 gives F1 + 11, F12.
    case 11: case 12: case 13: case 14: case 15: return F1 + number - 11;
    case 17: case 18: case 19: case 20: case 21: return F1 + 5 + number - 17;
    case 23: case 24: return F1 + 10 + number - 23;
    default: return kNoKey;
  }
}

// Cursor keys and F1-F4 by their final letter (CSI and SS3 alike).
int LetterKey(unsigned char final) {
  switch (final) {
    case 'A': return Up;
    case 'B': return Down;
    case 'C': return Right;
    case 'D': return Left;
    case 'H': return Home;
    case 'F': return End;
    case 'P': case 'Q': case 'R': case 'S': return F1 + (final - 'P');
    default: return kNoKey;
  }
}

// The first two numeric parameters; false for a private sequence (mouse,
// replies), which is no key.
bool Numbers(const DecoderState& d, int& first, int& second) {
  first = 0;
  second = 0;
  int* current = &first;
  for (std::size_t i = 0; i < d.paramCount; ++i) {
    const unsigned char c = d.params[i];
    if (c >= '0' && c <= '9') {
      // Growth stops at four digits: 999 can still become 9999, after which further digits are
      // dropped and the int can't overflow.
      if (*current < 1000) *current = *current * 10 + (c - '0');
    } else if (c == ';') {
      if (current == &second) break;
      current = &second;
    } else {
      return false;
    }
  }
  // Store drops bytes that don't fit, so a full buffer may hold a cut sequence and is refused as
  // well.
  return d.paramCount < d.params.size();
}

// ESC [ 1 ; 5 C arrives here as parameters "1;5" and final C: LetterKey gives Right, 5 gives the
// Ctrl column, and the key is scan code 0x74. Before a tilde the first number names the key
// instead, as in ESC [ 3 ~ for Del.
void DecodeCsi(DecoderState& d, unsigned char final) {
  int first = 0;
  int second = 0;
  if (!Numbers(d, first, second)) return;
  if (final == '~') {
    PushNamed(d, TildeKey(first), second);
  } else if (final == 'Z') {
    PushScan(d, kShiftTab);
  } else {
    PushNamed(d, LetterKey(final), second);
  }
}

void DecodeSs3(DecoderState& d, unsigned char final) {
  if (final == 'M') {
    PushChar(d, kEnter);  // keypad Enter in application mode
    return;
  }
  // Digits before the final letter are the modifier: ESC O 5 P is Ctrl-F1, 0x5E. InSs3 stores
  // digits only, so the subtraction below stays within 0 to 9.
  int modifier = 0;
  // Capped as in Numbers: a long run of digits is no modifier, and must not overflow.
  for (std::size_t i = 0; i < d.paramCount; ++i) {
    if (modifier < 1000) modifier = modifier * 10 + (d.params[i] - '0');
  }
  PushNamed(d, LetterKey(final), modifier);
}

void StartSequence(DecoderState& d, DecoderState::State state) {
  d.state = state;
  d.paramCount = 0;
}

// Bytes past the room are dropped but the state stays, so an overlong sequence is still swallowed
// up to its final byte and doesn't come out as typed characters.
void Store(DecoderState& d, unsigned char byte) {
  if (d.paramCount < d.params.size()) d.params[d.paramCount++] = byte;
}

void Ground(DecoderState& d, unsigned char byte);

void AfterEsc(DecoderState& d, unsigned char byte) {
  if (byte == '[') return StartSequence(d, DecoderState::State::Csi);
  if (byte == 'O') return StartSequence(d, DecoderState::State::Ss3);
  if (byte == kEsc) return PushChar(d, kEsc);  // the second Esc starts anew
  d.state = DecoderState::State::Ground;
  const unsigned char lower = (byte >= 'A' && byte <= 'Z') ? static_cast<unsigned char>(byte + 32) : byte;
  if (lower >= 'a' && lower <= 'z') return PushScan(d, kAltLetter[lower - 'a']);
  if (byte >= '1' && byte <= '9') return PushScan(d, static_cast<unsigned char>(0x78 + byte - '1'));
  if (byte == '0') return PushScan(d, 0x81);
  // No Alt combination: Esc counts as a key of its own and the byte is read afresh, so Esc and a
  // quick Enter give two keys.
  PushChar(d, kEsc);
  Ground(d, byte);
}

void InCsi(DecoderState& d, unsigned char byte) {
  if (byte >= 0x20 && byte <= 0x3F) return Store(d, byte);
  // Set before the byte is handled, because StartSequence and Ground may choose another state,
  // which setting it later would undo.
  d.state = DecoderState::State::Ground;
  if (byte >= 0x40 && byte <= 0x7E) {
    if (byte == '[' && d.paramCount == 0) return StartSequence(d, DecoderState::State::CsiBracket);
    return DecodeCsi(d, byte);
  }
  Ground(d, byte);  // a broken sequence: the byte starts afresh
}

void InCsiBracket(DecoderState& d, unsigned char byte) {
  d.state = DecoderState::State::Ground;
  // ESC [ [ A to E are F1 to F5 of the Linux console; C gives F3, 0x3D.
  if (byte >= 'A' && byte <= 'E') return PushNamed(d, F1 + (byte - 'A'), 0);
  if (byte < 0x40 || byte > 0x7E) Ground(d, byte);
}

void InSs3(DecoderState& d, unsigned char byte) {
  if (byte >= '0' && byte <= '9') return Store(d, byte);
  d.state = DecoderState::State::Ground;
  if (byte >= 0x40 && byte <= 0x7E) return DecodeSs3(d, byte);
  Ground(d, byte);
}

void InUtf8(DecoderState& d, unsigned char byte) {
  // No continuation byte: the cut character is dropped, but this byte may be an Enter or Esc and
  // must not be lost with it.
  if ((byte & 0xC0) != 0x80) {
    d.state = DecoderState::State::Ground;
    return Ground(d, byte);
  }
  // Each continuation byte adds six bits: for C3 A9 the lead leaves 3, and 3 * 64 + 0x29 is 0xE9.
  d.codePoint = (d.codePoint << 6) | (byte & 0x3Fu);
  if (--d.utf8Missing > 0) return;
  d.state = DecoderState::State::Ground;
  const int cp437 = ByteFromCodePoint(d.codePoint);
  if (cp437 >= 0) PushChar(d, static_cast<unsigned char>(cp437));
}

void StartUtf8(DecoderState& d, unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) {
    d.utf8Missing = 1;
    d.codePoint = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    d.utf8Missing = 2;
    d.codePoint = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    d.utf8Missing = 3;
    d.codePoint = lead & 0x07u;
  } else {
    return;  // no lead byte: ignored
  }
  d.state = DecoderState::State::Utf8;
}

// A key without a character (Enter, Esc, Backspace, ...) or a space
// continues no character of a multibyte set: it ends a broken one and
// counts on its own.
bool EndsBrokenCharacter(unsigned char byte) { return byte <= 0x20 || byte == 0x7F; }

// A character of a multibyte set, read whole: its later bytes may look
// like ASCII, and are never taken for characters of their own.
void InMultibyte(DecoderState& d, unsigned char byte) {
  if (d.multibyteCount > 0 && EndsBrokenCharacter(byte)) {
    d.state = DecoderState::State::Ground;
    return Ground(d, byte);
  }
  d.multibyte[d.multibyteCount++] = byte;
  const int cp437 = CodePageByteFromTypedBytes(d.multibyte.data(), d.multibyteCount);
  // A character still incomplete with the buffer full is given up here, which keeps the store
  // above within its bounds.
  if (cp437 == kTypedIncomplete && d.multibyteCount < d.multibyte.size()) return;
  d.state = DecoderState::State::Ground;
  if (cp437 >= 0) PushChar(d, static_cast<unsigned char>(cp437));
}

void StartMultibyte(DecoderState& d, unsigned char lead) {
  d.state = DecoderState::State::Multibyte;
  d.multibyteCount = 0;
  InMultibyte(d, lead);
}

// A character of an 8-bit set is one byte.
void EightBit(DecoderState& d, unsigned char byte) {
  const int cp437 = CodePageByteFromTyped(byte);
  if (cp437 >= 0) PushChar(d, static_cast<unsigned char>(cp437));
}

void Ground(DecoderState& d, unsigned char byte) {
  if (byte == kEsc) {
    d.state = DecoderState::State::Esc;
  } else if (byte < 0x80) {
    PushChar(d, byte);
  } else if (CharacterSetIsUtf8()) {
    StartUtf8(d, byte);
  } else if (CharacterSetIsMultibyte()) {
    StartMultibyte(d, byte);
  } else {
    EightBit(d, byte);
  }
}

}  // namespace

void KeyDecoder::Reset() { state_ = DecoderState{}; }

void KeyDecoder::Feed(unsigned char byte) {
  DecoderState& d = state_;
  switch (d.state) {
    case DecoderState::State::Ground: return Ground(d, byte);
    case DecoderState::State::Esc: return AfterEsc(d, byte);
    case DecoderState::State::Csi: return InCsi(d, byte);
    case DecoderState::State::CsiBracket: return InCsiBracket(d, byte);
    case DecoderState::State::Ss3: return InSs3(d, byte);
    case DecoderState::State::Utf8: return InUtf8(d, byte);
    case DecoderState::State::Multibyte: return InMultibyte(d, byte);
  }
}

// Only a bare Esc is settled by time; a sequence begun with ESC [ or ESC O waits for its next byte
// without limit.
bool KeyDecoder::WantsTimeout() const { return state_.state == DecoderState::State::Esc; }

void KeyDecoder::Timeout() {
  if (state_.state != DecoderState::State::Esc) return;
  state_.state = DecoderState::State::Ground;
  PushChar(state_, kEsc);
}

bool KeyDecoder::Pop(Key& key) {
  DecoderState& d = state_;
  if (d.count == 0) return false;
  key = d.queue[d.head];
  d.head = (d.head + 1) % d.queue.size();
  --d.count;
  return true;
}

}  // namespace rtl::console
