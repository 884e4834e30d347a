// The screen model, the console's truth: a window of character cells (a
// code page 437 byte and an attribute byte each), the text attribute and the
// cursor, with the DOS console's rules for writing, wrapping and scrolling.
//
// The renderers never decide anything about the screen: they hear of each
// change through the hooks and show the model as it is.
#pragma once

#include <cstdint>
#include <string_view>

namespace rtl::console {

// Coordinates are bytes on DOS, so a larger terminal is used up to this size.
inline constexpr int kMaxSide = 255;
inline constexpr int kDefaultWidth = 80;
inline constexpr int kDefaultHeight = 25;
inline constexpr std::uint8_t kStartAttr = 0x07;  // LightGray on Black

// Zero by default, so the screen's storage costs nothing in the program
// file; a new window is filled with kBlankCell.
struct Cell {
  unsigned char ch = 0;
  std::uint8_t attr = 0;
};
inline constexpr Cell kBlankCell{' ', kStartAttr};

// What the model tells the renderer. Rows and columns count from 1.
struct ScreenHooks {
  void (*cellsChanged)(int y, int x1, int x2) = nullptr;  // x1..x2 inclusive
  // The cursor is about to leave row y: downward by a line feed or a wrap
  // (down), or elsewhere by a move or a clear.
  void (*leavingRow)(int y, bool down) = nullptr;
  // The window is about to move up one row (the model still shows it as it
  // was): the renderer can finish the old picture first.
  void (*scrolling)() = nullptr;
  void (*cleared)() = nullptr;   // the whole window was cleared
  void (*bell)() = nullptr;
};

// Starts a blank window of the given size (clamped to 1..kMaxSide) in the
// start attribute, cursor at 1,1.
void ResetScreen(int width, int height, const ScreenHooks& hooks);

int ScreenWidth();
int ScreenHeight();
int CursorX();
int CursorY();
std::uint8_t Attr();
void SetAttr(std::uint8_t attr);
const Cell& CellAt(int x, int y);
// The cells of row y one after another, column 1 first (ScreenWidth() of them).
const Cell* RowCells(int y);

// Writes one byte at the cursor: BEL, BS, LF and CR act, every other byte
// is put into the cell in the current attribute.
void PutChar(unsigned char c);
// The bytes one after another, as PutChar would write them.
void PutText(std::string_view text);
// Fills the window with blanks in the current attribute; cursor to 1,1.
void ClearWindow();
// Fills from the cursor to the right edge; the cursor stays.
void ClearToEndOfRow();
// Moves the cursor; false (and no move at all) when either coordinate lies
// outside the window.
bool MoveCursor(int x, int y);
// The line input's erase: steps back one cell, to the end of the row above
// at the left edge, and blanks it in the current attribute.
void EraseBack();

}  // namespace rtl::console
