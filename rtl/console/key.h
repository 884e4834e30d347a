// A key as the DOS keyboard gives it: a character, or for a key without one
// (cursor, editing and function keys) character 0 and a scan code.
#pragma once

namespace rtl::console {

struct Key {
  unsigned char ch = 0;
  unsigned char scan = 0;
  bool extended = false;  // ch is 0 and scan follows
};

inline constexpr unsigned char kEnter = 13;
inline constexpr unsigned char kEsc = 27;

// What a wait for a key ended with: a key; the end of the input (at every
// later wait too); a pending Ctrl-C; a change of the terminal (the caller
// shows the model again and waits on).
enum class KeyRead { Got, End, Break, TerminalChanged };

}  // namespace rtl::console
