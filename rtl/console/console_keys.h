// The keys typed at the console device (its input in raw mode), as DOS
// keys. Each system has its own half: POSIX decodes the bytes
// the terminal sends (key_decoder.h), with a short wait to tell a lone Esc
// from the start of a sequence; the Windows console's key events are keys
// already, and each maps to its DOS key at once. Both go through the one
// table of scan codes (dos_keys.h).
#pragma once

#include "rtl/console/key.h"

namespace rtl::console {

// The keys of the terminal at fd from here on; none is waiting.
void StartConsoleKeys(int fd);
// Waits for the next key; End once the terminal can no longer be read.
KeyRead NextConsoleKey(Key& key);
// True when a key has come in and the next NextConsoleKey takes it at once.
bool ConsoleKeyWaiting();
// Throws away every key typed and not taken yet.
void DiscardConsoleKeys();

}  // namespace rtl::console
