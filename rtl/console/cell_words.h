// Four cells at a time: the screen's text passes between its bytes and the
// cells (glyph, attribute) in 64-bit words, so that the common case, a run
// of plain characters, costs a few operations per four cells and not per
// cell. Little-endian machines only: elsewhere kCellWords is false and the
// callers go a cell at a time.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "rtl/console/screen.h"

namespace rtl::console::cell_words {

inline constexpr bool kCellWords = std::endian::native == std::endian::little &&
                                   sizeof(Cell) == 2 && offsetof(Cell, ch) == 0;

inline constexpr std::uint64_t kGlyphBytes = 0x00FF00FF00FF00FFull;

// True when one of the four bytes is below limit (at most 128).
constexpr bool AnyBelow(std::uint32_t four, std::uint8_t limit) {
  return ((four - 0x01010101u * limit) & ~four & 0x80808080u) != 0;
}

// True when one of the four bytes is above 0x7E.
constexpr bool AnyAboveTilde(std::uint32_t four) {
  return (((four + 0x01010101u) | four) & 0x80808080u) != 0;
}

inline std::uint32_t LoadFour(const char* bytes) {
  std::uint32_t four = 0;
  std::memcpy(&four, bytes, sizeof four);
  return four;
}

inline std::uint64_t LoadCells(const Cell* cells) {
  std::uint64_t word = 0;
  std::memcpy(&word, cells, sizeof word);
  return word;
}

// Four characters as four cells of one attribute.
constexpr std::uint64_t CellsOf(std::uint32_t four, std::uint8_t attr) {
  std::uint64_t x = four;
  x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
  x = (x | (x << 8)) & kGlyphBytes;
  return x | (0x0100010001000100ull * attr);
}

// The glyph bytes of four cells, in order.
constexpr std::uint32_t GlyphsOf(std::uint64_t cells) {
  std::uint64_t x = cells & kGlyphBytes;
  x = (x | (x >> 8)) & 0x0000FFFF0000FFFFull;
  x = (x | (x >> 16)) & 0xFFFFFFFFull;
  return static_cast<std::uint32_t>(x);
}

// True when all four cells are blank, whatever their colours: each glyph a
// space or a zero.
constexpr bool AllBlank(std::uint64_t cells) {
  constexpr std::uint64_t kSpaces = 0x0020002000200020ull;
  return ((cells | kSpaces) & kGlyphBytes) == kSpaces;
}

}  // namespace rtl::console::cell_words
