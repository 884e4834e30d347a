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
// takes; a sequence it does not know is consumed whole. A character the code
// page lacks is ignored.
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
  char32_t codePoint = 0;  // a UTF-8 character being put together
  int utf8Missing = 0;
  std::array<unsigned char, 8> multibyte{};  // a multibyte set's character so far
  std::size_t multibyteCount = 0;
  std::array<Key, 32> queue{};
  std::size_t head = 0;
  std::size_t count = 0;
};

class KeyDecoder {
 public:
  void Reset();
  void Feed(unsigned char byte);
  // A bare Esc waits for the next byte or the timeout.
  bool WantsTimeout() const;
  void Timeout();
  // The oldest decoded key; false when none is waiting.
  bool Pop(Key& key);
  std::size_t Queued() const { return state_.count; }
  // Room for what one read may add: each byte gives at most two keys.
  std::size_t Room() const { return state_.queue.size() - state_.count; }

 private:
  DecoderState state_;
};

}  // namespace rtl::console
