// Where keys come from. From the console device in raw mode they are the
// keys typed there, as the system side gives them (console_keys.h). From
// anything else (a pipe, a file) the bytes are the keys, except that CR, LF
// or CR LF is one Enter, and the end of the input is reported, so a run
// never hangs on a closed input.
#pragma once

#include "rtl/console/key.h"

namespace rtl::console {

void KeyboardStart(int fd, bool terminal);

// Waits for the next key.
KeyRead NextKey(Key& key);

// True when a key has already come in and the next NextKey takes it
// without waiting; a line typed or pasted at once is then echoed whole.
bool KeyWaiting();

// Throws away every key typed and not read yet, a held scan code included.
void DiscardKeys();

// The scan code of an extended key whose first half (0) ReadKey has given;
// the next ReadKey takes it without waiting.
void HoldScan(unsigned char scan);
bool TakeHeldScan(unsigned char& scan);

}  // namespace rtl::console
