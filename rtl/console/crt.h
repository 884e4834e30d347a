// The text console of the DOS run-time (its CRT unit): a colour text screen
// with a cursor and a text attribute, keys and line input.
//
// The screen model is the truth; the console renderer (standard output is
// the console device drawn cell by cell: a terminal whose terminfo entry
// has ECMA-48 cursor addressing, or the Windows console) or the plain
// renderer (anything else) shows it, in the terminal's character set. Output is buffered and shown
// when a library call ends (Flush), before every wait for a key or for
// another program, and at exit, never per character.
//
// A Ctrl-C ends the run at the next console write or key read: the keys
// waiting are discarded, "^C" and a line end are shown, exit code 255. The
// writes and the line input do nothing while an I/O error is pending, and a
// failed write leaves its code in InOutRes for the caller's I/O check.
#pragma once

#include <cstdint>
#include <string_view>

#include "rtl/bstring.h"
#include "rtl/console/console_setup.h"

namespace rtl::crt {

// The console's start-up: the window is the whole terminal (80x25 when its
// size is unknown), the attribute LightGray on Black, raw keys when standard
// input is a terminal. Registers the terminal's restore with the exit
// sequence, so every way out gives the terminal back as it was found.
void ConsoleStartup();
// What the program is drawn on, as the listing's credit notice names it:
// "Linux terminals", or "the Windows console".
std::string_view ConsoleKindName();
// The restore itself: the terminal mode as found, then pending output shown,
// attributes reset and the cursor visible (from a signal handler only as
// much of that as fits without waiting). What is on the screen stays.
void RestoreTerminal();

// if c >= 16: foreground c mod 16 and blink on; else foreground c, blink off.
void TextColor(std::uint8_t c);
void TextBackground(std::uint8_t c);  // background c mod 8
std::uint8_t TextAttr();
void SetTextAttr(std::uint8_t attr);

void ClrScr();  // the window blank in the current attribute, cursor 1,1
void ClrEol();  // blank from the cursor to the right edge; cursor stays
// Does not move at all when either coordinate is 0 or beyond the window.
void GotoXY(std::uint8_t x, std::uint8_t y);
std::uint8_t WhereX();
std::uint8_t WhereY();

// Waits for a key: its character, or 0 for a key without one, whose scan
// code the next call returns without waiting. The end of a piped input
// counts as Enter.
char ReadKey();

// 3 (80x25 colour text), plus 0x100 when the screen has more than 25 rows.
std::uint16_t LastMode();

// Writes at the cursor in the current attribute: BEL, BS, LF and CR act,
// every other byte shows as its code page 437 glyph.
void WriteChar(unsigned char c);
void WriteText(std::string_view text);
void WriteLineEnd();  // CR LF

// Reads one line with echo and the DOS editing keys (at most 126
// characters); Enter ends it and moves to the start of the next row.
void ReadLine(String& line);

// Shows what is buffered.
void Flush();

// Tests: a console of the given size over the given descriptors, with no
// renderer (the model only), or a plain or console renderer writing to
// outFd; keys from inFd as from a pipe unless inIsTerminal. Touches neither
// the terminal mode nor the exit sequence.
using Rendering = console::Rendering;
using ConsoleSetup = console::ConsoleSetup;
void StartConsoleForTest(const ConsoleSetup& setup);
// The terminal has another size now: the renderer clears it and paints the
// model again at the next flush.
void ResizeTerminalForTest(int columns, int rows);

}  // namespace rtl::crt
