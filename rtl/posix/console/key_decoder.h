// Turns the bytes a terminal sends for keys into DOS keys: the escape
// sequences of cursor, editing and function keys (xterm, VTE, rxvt, tmux and
// the Linux console) into their scan codes (dos_keys.h), Esc and a letter
// into the Alt key, and a typed character (UTF-8, a character of the
// locale's multibyte set, or one byte of its 8-bit set) into its code page
// 437 byte.
//
// A bare Esc is told from the start of a sequence by a short wait: when no
// byte follows in time, the reader calls Timeout and Esc is a key.
// Once inside a sequence the decoder waits for its end however long that
// takes; a sequence it does not know is consumed whole, and so is a report
// of the cursor's position that came too late for the start-up's question
// (ESC [ row ; column R, on a row past the first, which no key sends).
//
// No typed byte is lost without a word when the terminal's set is not the
// one it was taken for: in a UTF-8 set a byte that cannot be UTF-8 (and the
// bytes of a character left unfinished, at the next byte that is no part of
// it or at the timeout) is a code page 437 character; in an 8-bit set a
// whole UTF-8 character, all its bytes arrived together, is read as UTF-8.
// A character the code page lacks is ignored.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "rtl/console/key.h"

namespace rtl::console {

inline constexpr int kEscTimeoutMs = 100;

// The decoder's working state, kept apart so the decoding steps can be
// plain functions of its source file; nothing outside the decoder uses it.
struct DecoderState {
  enum class State : std::uint8_t { Ground, Esc, Csi, CsiBracket, Ss3, Utf8, Multibyte };
  State state = State::Ground;
  std::array<unsigned char, 16> params{};  // a sequence's parameter bytes
  std::size_t paramCount = 0;
  // A UTF-8 character being put together: its bytes so far, what is still
  // missing, and the range its next byte must lie in.
  char32_t codePoint = 0;
  int utf8Missing = 0;
  unsigned char nextLow = 0x80;
  unsigned char nextHigh = 0xBF;
  std::array<unsigned char, 4> utf8Bytes{};
  std::size_t utf8Count = 0;
  bool utf8InEightBitSet = false;
  std::size_t following = 0;  // the bytes that came with the one being fed
  std::array<unsigned char, 8> multibyte{};  // a multibyte set's character so far
  std::size_t multibyteCount = 0;
  std::array<Key, 32> queue{};
  std::size_t head = 0;
  std::size_t count = 0;
};

class KeyDecoder {
 public:
  void Reset();
  // following: how many bytes had already arrived behind this one.
  void Feed(unsigned char byte, std::size_t following = 0);
  // A bare Esc, and in a UTF-8 set an unfinished character, wait for the
  // next byte or the timeout.
  bool WantsTimeout() const;
  void Timeout();
  // The oldest decoded key; false when none is waiting.
  bool Pop(Key& key);
  std::size_t Queued() const { return state_.count; }

 private:
  DecoderState state_;
};

}  // namespace rtl::console
