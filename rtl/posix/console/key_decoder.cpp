#include "rtl/posix/console/key_decoder.h"

#include "rtl/console/cp437.h"
#include "rtl/console/dos_keys.h"
#include "rtl/posix/console/cursor_report.h"
#include "rtl/posix/console/typed_charset.h"

namespace rtl::console {
namespace {

constexpr int kNoKey = -1;

void Push(DecoderState& d, Key key) {
  // A full queue drops the new key and keeps the older ones.
  if (d.count == d.queue.size()) return;
  d.queue[(d.head + d.count) % d.queue.size()] = key;
  ++d.count;
}

void PushChar(DecoderState& d, unsigned char c) { Push(d, CharacterKey(c)); }

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
Modifier ModifierOfParameter(int parameter) {
  // 0 (no parameter given) and 1 both mean no modifier; 6 gives bits 5, which is Shift with Ctrl.
  // Meta counts as Alt.
  if (parameter < 2) return Modifier::None;
  const int bits = parameter - 1;
  return ModifierOf((bits & 1) != 0, (bits & 4) != 0, (bits & (2 | 8)) != 0);
}

// name: a NamedKey, or kNoKey for a sequence that names none.
void PushNamed(DecoderState& d, int name, int modifier) {
  if (name == kNoKey) return;
  Push(d, NamedKeyPress(static_cast<NamedKey>(name), ModifierOfParameter(modifier)));
}

constexpr int Named(NamedKey key) { return static_cast<int>(key); }
constexpr int Function(int n) { return Named(FunctionKey(n)); }

int TildeKey(int number) {
  switch (number) {
    case 1: case 7: return Named(NamedKey::Home);
    case 2: return Named(NamedKey::Ins);
    case 3: return Named(NamedKey::Del);
    case 4: case 8: return Named(NamedKey::End);
    case 5: return Named(NamedKey::PgUp);
    case 6: return Named(NamedKey::PgDn);
    // The numbering skips 16 and 22, so each run has its own base: 15 is F5, 17 is F6, 24 is F12.
    case 11: case 12: case 13: case 14: case 15: return Function(1 + number - 11);
    case 17: case 18: case 19: case 20: case 21: return Function(6 + number - 17);
    case 23: case 24: return Function(11 + number - 23);
    default: return kNoKey;
  }
}

// Cursor keys and F1-F4 by their final letter (CSI and SS3 alike).
int LetterKey(unsigned char final) {
  switch (final) {
    case 'A': return Named(NamedKey::Up);
    case 'B': return Named(NamedKey::Down);
    case 'C': return Named(NamedKey::Right);
    case 'D': return Named(NamedKey::Left);
    case 'H': return Named(NamedKey::Home);
    case 'F': return Named(NamedKey::End);
    case 'P': case 'Q': case 'R': case 'S': return Function(1 + (final - 'P'));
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
      // Digits stop counting once the value reaches 1000, so it never passes 9999 and cannot
      // overflow.
      if (*current < 1000) *current = *current * 10 + (c - '0');
    } else if (c == ';') {
      // A third parameter ends the scan; what follows it is not looked at.
      if (current == &second) break;
      current = &second;
    } else {
      return false;
    }
  }
  // Store drops bytes once the buffer is full, so a full buffer may be a cut sequence and is
  // refused.
  return d.paramCount < d.params.size();
}

// The answer to the start-up's question that came after it stopped waiting.
bool IsCursorReport(unsigned char final, int row) { return final == 'R' && IsCursorReportRow(row); }

void DecodeCsi(DecoderState& d, unsigned char final) {
  int first = 0;
  int second = 0;
  if (!Numbers(d, first, second)) return;
  if (IsCursorReport(final, first)) return;
  if (final == '~') {
    PushNamed(d, TildeKey(first), second);
  } else if (final == 'Z') {
    Push(d, kShiftTab);
  } else {
    PushNamed(d, LetterKey(final), second);
  }
}

void DecodeSs3(DecoderState& d, unsigned char final) {
  if (final == 'M') {
    PushChar(d, kEnter);  // keypad Enter in application mode
    return;
  }
  int modifier = 0;
  // Capped as in Numbers: a long run of digits is no modifier, and must not overflow.
  for (std::size_t i = 0; i < d.paramCount; ++i) {
    // InSs3 stores nothing but digits, so the subtraction stays within 0 to 9. Esc O 5 P is Ctrl
    // with F1.
    if (modifier < 1000) modifier = modifier * 10 + (d.params[i] - '0');
  }
  PushNamed(d, LetterKey(final), modifier);
}

void StartSequence(DecoderState& d, DecoderState::State state) {
  d.state = state;
  d.paramCount = 0;
}

void Store(DecoderState& d, unsigned char byte) {
  if (d.paramCount < d.params.size()) d.params[d.paramCount++] = byte;
}

void Ground(DecoderState& d, unsigned char byte);

void AfterEsc(DecoderState& d, unsigned char byte) {
  if (byte == '[') return StartSequence(d, DecoderState::State::Csi);
  if (byte == 'O') return StartSequence(d, DecoderState::State::Ss3);
  // The state stays Esc: the first Esc is delivered and the second still waits for its next byte
  // or the timeout.
  if (byte == kEsc) return PushChar(d, kEsc);  // the second Esc starts anew
  // The state is reset before Ground runs, because Ground may itself start a new sequence;
  // resetting afterwards would lose it. The other handlers keep the same order.
  d.state = DecoderState::State::Ground;
  if (Key alt; AltKeyPress(byte, alt)) return Push(d, alt);
  // No Alt key for this byte: it was a plain Esc followed by a key of its own, and both are
  // delivered.
  PushChar(d, kEsc);
  Ground(d, byte);
}

void InCsi(DecoderState& d, unsigned char byte) {
  // Takes intermediate bytes (0x20-0x2F) as well as parameters; Numbers later refuses a sequence
  // in which it meets one.
  if (byte >= 0x20 && byte <= 0x3F) return Store(d, byte);
  d.state = DecoderState::State::Ground;
  if (byte >= 0x40 && byte <= 0x7E) {
    // The Linux console sends F1 to F5 as Esc [ [ A to E, so a second bracket right after the
    // first is no final byte.
    if (byte == '[' && d.paramCount == 0) return StartSequence(d, DecoderState::State::CsiBracket);
    return DecodeCsi(d, byte);
  }
  Ground(d, byte);  // a broken sequence: the byte starts afresh
}

void InCsiBracket(DecoderState& d, unsigned char byte) {
  d.state = DecoderState::State::Ground;
  if (byte >= 'A' && byte <= 'E') return PushNamed(d, Function(1 + (byte - 'A')), 0);
  // Any other final byte is swallowed with its sequence instead of appearing as a typed letter.
  if (byte < 0x40 || byte > 0x7E) Ground(d, byte);
}

void InSs3(DecoderState& d, unsigned char byte) {
  if (byte >= '0' && byte <= '9') return Store(d, byte);
  d.state = DecoderState::State::Ground;
  if (byte >= 0x40 && byte <= 0x7E) return DecodeSs3(d, byte);
  Ground(d, byte);
}

// A byte of an 8-bit set is one character.
void EightBit(DecoderState& d, unsigned char byte) {
  const int cp437 = CodePageByteFromTyped(byte);
  if (cp437 >= 0) PushChar(d, static_cast<unsigned char>(cp437));
}

// The bytes of a character that did not come whole are characters of
// their own: in an 8-bit set each its letter, in UTF-8 each the code page
// 437 character that byte is.
void GiveUpUtf8(DecoderState& d) {
  d.state = DecoderState::State::Ground;
  for (std::size_t i = 0; i < d.utf8Count; ++i) {
    if (d.utf8InEightBitSet) {
      EightBit(d, d.utf8Bytes[i]);
    } else {
      PushChar(d, d.utf8Bytes[i]);
    }
  }
  d.utf8Count = 0;
}

void InUtf8(DecoderState& d, unsigned char byte) {
  if (byte < d.nextLow || byte > d.nextHigh) {
    GiveUpUtf8(d);
    return Ground(d, byte);
  }
  d.utf8Bytes[d.utf8Count++] = byte;
  d.codePoint = (d.codePoint << 6) | (byte & 0x3Fu);
  d.nextLow = 0x80;
  d.nextHigh = 0xBF;
  if (--d.utf8Missing > 0) {
    // In an 8-bit set only a character whose bytes came together is UTF-8.
    if (d.utf8InEightBitSet && d.following < static_cast<std::size_t>(d.utf8Missing)) GiveUpUtf8(d);
    return;
  }
  d.state = DecoderState::State::Ground;
  d.utf8Count = 0;
  const int cp437 = ByteFromCodePoint(d.codePoint);
  if (cp437 >= 0) PushChar(d, static_cast<unsigned char>(cp437));
}

// The bytes a lead byte needs after it, and the range of the first of them
// (no overlong form, no surrogate, nothing past U+10FFFF); 0 for a byte
// that starts no UTF-8 character.
int Utf8Needs(unsigned char lead, unsigned char& low, unsigned char& high) {
  low = 0x80;
  high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
    return 2;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
    return 3;
  }
  return 0;
}

// eightBitSet: the lead is read as UTF-8 only when its character's bytes
// came with it, and is its set's letter otherwise.
void StartUtf8(DecoderState& d, unsigned char lead, bool eightBitSet) {
  const int needs = Utf8Needs(lead, d.nextLow, d.nextHigh);
  if (needs == 0 || (eightBitSet && d.following < static_cast<std::size_t>(needs))) {
    return eightBitSet ? EightBit(d, lead) : PushChar(d, lead);
  }
  d.utf8Missing = needs;
  d.codePoint = lead & (needs == 1 ? 0x1Fu : needs == 2 ? 0x0Fu : 0x07u);
  d.utf8Bytes[0] = lead;
  d.utf8Count = 1;
  d.utf8InEightBitSet = eightBitSet;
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
  // The conversion keeps no state between calls, so the whole prefix is tried again with each
  // byte.
  const int cp437 = CodePageByteFromTypedBytes(d.multibyte.data(), d.multibyteCount);
  // Waiting stops when the buffer is full, which keeps the store above inside the array.
  if (cp437 == kTypedIncomplete && d.multibyteCount < d.multibyte.size()) return;
  d.state = DecoderState::State::Ground;
  if (cp437 >= 0) PushChar(d, static_cast<unsigned char>(cp437));
}

void StartMultibyte(DecoderState& d, unsigned char lead) {
  d.state = DecoderState::State::Multibyte;
  d.multibyteCount = 0;
  InMultibyte(d, lead);
}

void Ground(DecoderState& d, unsigned char byte) {
  if (byte == kEsc) {
    d.state = DecoderState::State::Esc;
  } else if (byte < 0x80) {
    PushChar(d, byte);
  } else if (CharacterSetIsMultibyte()) {
    StartMultibyte(d, byte);
  } else {
    StartUtf8(d, byte, !CharacterSetIsUtf8());
  }
}

}  // namespace

// Also discards keys still queued, not just a half-read sequence.
void KeyDecoder::Reset() { state_ = DecoderState{}; }

void KeyDecoder::Feed(unsigned char byte, std::size_t following) {
  DecoderState& d = state_;
  d.following = following;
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

bool KeyDecoder::WantsTimeout() const {
  return state_.state == DecoderState::State::Esc ||
         (state_.state == DecoderState::State::Utf8 && !state_.utf8InEightBitSet);
}

void KeyDecoder::Timeout() {
  if (state_.state == DecoderState::State::Utf8) return GiveUpUtf8(state_);
  if (state_.state != DecoderState::State::Esc) return;
  state_.state = DecoderState::State::Ground;
  PushChar(state_, kEsc);
}

bool KeyDecoder::Pop(Key& key) {
  DecoderState& d = state_;
  // key is left untouched when nothing is queued.
  if (d.count == 0) return false;
  key = d.queue[d.head];
  d.head = (d.head + 1) % d.queue.size();
  --d.count;
  return true;
}

}  // namespace rtl::console
