// Keys typed before the program reads them as keys: before raw mode began,
// and while the start-up waited for the terminal's answer to its question.
//
// Before raw mode the terminal took them in its cooked mode, whose input
// translation (ICRNL turns the Enter key's CR into a line feed, INLCR the
// other way) has already been applied to them. The bytes waiting at the
// switch to raw mode are read back as they were typed, so an Enter typed
// while the program started is still Enter. A Ctrl-J typed ahead under
// ICRNL cannot be told from it and counts as Enter too.
//
// The bytes read while the start-up looked for the terminal's answer among
// them are kept, and the key reader takes them first, as if they were still
// waiting at the terminal.
#pragma once

#include <termios.h>

#include <cstddef>

namespace rtl::console::typed_ahead {

// Right after fd went raw, leaving the mode `found`: counts what waits.
void NoteAtRawMode(int fd, const struct termios& found);
// Undoes the cooked translation on bytes just read from fd, as far as they
// are among those that waited.
void UndoTranslation(int fd, unsigned char* bytes, std::size_t count);

// Bytes read from fd that are keys still to be read (as read: translated
// back already). Keeps what fits.
void Keep(int fd, const unsigned char* bytes, std::size_t count);
// How many kept bytes of fd are left.
std::size_t KeptCount(int fd);
// Takes up to count kept bytes of fd, oldest first; how many it took.
std::size_t TakeKept(int fd, unsigned char* bytes, std::size_t count);

// The keys of fd were thrown away.
void Forget(int fd);

}  // namespace rtl::console::typed_ahead
