// The console device, DOS's CON: what the standard streams stand for, the
// device's size, kind and mode, its changes, and waiting for and reading
// input, all of the console's calls of the operating system in one place.
// On POSIX the device is a terminal, on Windows the console; a stream that
// is neither (a pipe, a file) is read and written as it is. The keys typed
// at the device come through console_keys.h.
#pragma once

#include <cstddef>

#include "rtl/console/terminal_abilities.h"
#include "rtl/doserror.h"

namespace rtl::console::device {

// The console's streams, by their DOS handle numbers: descriptors 0 and 1
// on POSIX, the standard input and output handles on Windows.
inline constexpr int kStandardInput = 0;
inline constexpr int kStandardOutput = 1;

// Whether fd is the console device itself (a terminal; the console), not a
// pipe or a file.
bool IsDevice(int fd);
// What the program is drawn on, in the words of the listing's credit notice.
const char* ConsoleKindName();
// The device's columns and rows; false when fd has no size.
bool WindowSize(int fd, int& columns, int& rows);

// How the device at fd is drawn: cell by cell by the console renderer
// (a terminal whose terminfo entry has ECMA-48 cursor addressing; every
// Windows console), whether its erases fill with the current background
// colour, whether it reports its cursor when asked, and which of the
// renderer's other sequences it takes. Anything else gets the plain rows.
struct Drawing {
  bool cellByCell = false;
  bool backColourErase = false;
  bool reportsCursor = false;
  TerminalAbilities abilities;
};
Drawing HowToDraw(int fd);

// Raw keys: no line editing and no echo; Ctrl-C still signals, while the
// quit and suspend characters and XON/XOFF flow control are switched off so
// that Ctrl-\, Ctrl-Z, Ctrl-S and Ctrl-Q arrive as keys. On POSIX the
// driver's output processing is off too (the terminal gets the same bytes:
// the renderers then send CR LF where the driver would have). The mode found is
// kept for RestoreMode, which may run in a signal handler. Keys typed before
// are read as they were typed, whatever the mode found made of them. False,
// touching nothing, where fd is not the device (the same question as
// IsDevice's, so that need not be asked first).
bool EnterRawMode(int fd);
void RestoreMode();

// How the terminal driver sends a line feed written to fd: true when it
// turns it into CR LF itself.
bool NewlineReturns(int fd);

// From here on the changes of the terminal that leave its picture unknown
// are noted (terminal_change.h): a resize, and where the system has job
// control the continue after a stop (which first gives the terminal back as
// it was found; with sequences, the picture at outFd gets the restore
// sequence too). modeFd is the terminal whose mode was set.
void WatchTerminalChanges(int modeFd, int outFd, bool sequences);

enum class Wait { Ready, TimedOut, Break, TerminalChanged };
// Waits until fd can be read, or timeoutMs passes (-1: no limit). A pending
// Ctrl-C ends the wait at once, however close it comes to the wait's start;
// so does a change of the terminal (TerminalChanged), so the screen is
// shown again while keys are awaited.
Wait WaitForInput(int fd, int timeoutMs);
// Reads what is there (at most count bytes): the number of bytes, 0 at the
// end of the input, -1 when nothing came (a Ctrl-C, or an input left
// non-blocking had nothing yet). A read error (a directory, a device fault)
// ends the input as well and leaves its DOS code in InOutRes, so the I/O
// check after the line input reports it instead of taking it for Enter.
long ReadSome(int fd, unsigned char* buf, std::size_t count);
// True when input waits at fd: the next read takes it without waiting (at
// its end too).
bool InputWaiting(int fd);
// How many bytes wait at fd behind those read; 0 where that is not known.
std::size_t BytesWaiting(int fd);
// Throws away keys typed but not read yet.
void DiscardTypedKeys(int fd);

// Whether fd is a file that can be positioned: the keys read from it ahead
// of their use are then given back at the end of the run.
bool InputIsSeekable(int fd);
// Moves fd's position back by count bytes, for the next reader of a shared
// file; safe in a signal handler.
void GiveBackInput(int fd, std::size_t count);
// The byte that waits next at fd, not taken from it; -1 where none waits
// yet or the input cannot be looked at without reading it.
int PeekWaitingByte(int fd);

}  // namespace rtl::console::device
