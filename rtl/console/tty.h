// The console's calls of the operating system, all in one place: what the
// standard streams are, the terminal's size and mode, waiting for and reading
// keys, and writing the rendered bytes.
#pragma once

#include <cstddef>

namespace rtl::console::tty {

inline constexpr int kInputFd = 0;
inline constexpr int kOutputFd = 1;

bool IsTerminal(int fd);
// What the program is drawn on, in the words of the listing's credit notice.
const char* ConsoleKindName();
// The TERM value; nullptr when unset.
const char* TermName();
// The terminal's columns and rows; false when fd has no size.
bool WindowSize(int fd, int& columns, int& rows);

// Raw keys: no line editing and no echo; Ctrl-C still signals, while the
// quit and suspend characters and XON/XOFF flow control are switched off so
// that Ctrl-\, Ctrl-Z, Ctrl-S and Ctrl-Q arrive as keys. The mode found is
// kept for RestoreMode, which may run in a signal handler.
bool EnterRawMode(int fd);
void RestoreMode();

enum class Wait { Ready, TimedOut, Break, TerminalChanged };
// Waits until fd can be read, or timeoutMs passes (-1: no limit). A pending
// Ctrl-C ends the wait at once, however close it comes to the wait's start;
// so does a resize or a continue after a stop (TerminalChanged), so the
// screen is shown again while keys are awaited.
Wait WaitForInput(int fd, int timeoutMs);
// Reads what is there (at most count bytes): the number of bytes, 0 at the
// end of the input, -1 when nothing came (a Ctrl-C, or an input left
// non-blocking had nothing yet). A read error (a directory, EIO) ends the
// input as well and leaves its DOS code in InOutRes, so the I/O check after
// the line input reports it instead of taking it for Enter.
long ReadSome(int fd, unsigned char* buf, std::size_t count);
// Throws away keys typed but not read yet.
void DiscardTypedKeys(int fd);

// Writes all bytes (rtl::WriteOutput: never a blocked write); 0 or the
// errno of the failure.
int WriteAll(int fd, const char* data, std::size_t count);

// How the terminal driver sends a line feed written to fd: true when it
// turns it into CR LF itself (OPOST and ONLCR).
bool NewlineReturns(int fd);

// Job control, safe in a signal handler. For a stop: the mode found at the
// start, kept for later. After it: raw keys again, as EnterRawMode set them.
void ModeForStop();
void ModeAfterStop();
// True when our process group owns the terminal (not started or put in the
// background), so its mode may be set without being stopped for it.
bool InForeground(int fd);
// One attempt to write; what the terminal takes of it is enough.
void WriteBestEffort(int fd, const char* data, std::size_t count);

}  // namespace rtl::console::tty
