// The start-up's question to a terminal: does it show UTF-8? Asked where
// standard input (in raw mode) and output are the same terminal and its
// description says it reports its cursor. One character of two UTF-8
// bytes is written on row 2, and the cursor's column tells whether the
// terminal took them for one character or two. The wait for the answer is
// bounded; keys typed meanwhile stay for the key reader, and an answer that
// comes later is no key (key_decoder.h). The Windows console has nothing to
// ask: its cells are wide characters.
#pragma once

#include "rtl/console/charset.h"

namespace rtl::console {

// What the question leaves on the screen for the first screen to paint
// over: row 2, columns 1 and 2.
inline constexpr int kQuestionRow = 2;
inline constexpr int kQuestionColumns = 2;

// asked: whether the question went out (inFd and outFd may be two
// terminals, or none).
TerminalAnswer AskCharacterSet(int inFd, int outFd, bool& asked);

}  // namespace rtl::console
