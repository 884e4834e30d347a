// Where keys come from. From the console device in raw mode they are the
// keys typed there, as the system side gives them (console_keys.h). From
// anything else (a pipe, a file) the bytes are the keys, except that CR, LF
// or CR LF is one Enter, and the end of the input is reported, so a run
// never hangs on a closed input.
//
// A run takes no more of its input than the keys it uses, so that the next
// program reading the same input (a shell's next command, a second run in
// `{ korvconv; korvconv; } < answers`) gets the rest: a pipe and a terminal
// are read no further than the last key, and a file is left positioned
// just past it when the run ends.
#pragma once

#include "rtl/console/key.h"

namespace rtl::console {

void KeyboardStart(int fd, bool terminal);
// At the end of the run (safe in a signal handler): a file's bytes read
// ahead of their use are given back.
void KeyboardFinish();

// Waits for the next key.
KeyRead NextKey(Key& key);

// True when a key, or the start of one, has already come in and the next
// NextKey takes it without waiting; a line typed or pasted at once is then
// echoed whole.
bool KeyWaiting();

// Throws away every key typed and not read yet, a held scan code included.
void DiscardKeys();

// The scan code of an extended key whose first half (0) ReadKey has given;
// the next ReadKey takes it without waiting.
void HoldScan(unsigned char scan);
bool TakeHeldScan(unsigned char& scan);

}  // namespace rtl::console
