// The scans of text input over a whole read at once, as fast as memchr is,
// so that a file of one endless line or of a million blank lines costs about
// a millisecond per megabyte.
#pragma once

#include <cstddef>

namespace rtl {

// The bytes that end a text line, and the one that ends a text file.
inline constexpr unsigned char kCR = 0x0D;
inline constexpr unsigned char kLF = 0x0A;
inline constexpr unsigned char kCtrlZ = 0x1A;

// The offset of the first CR, LF or Ctrl-Z in [p, p + n), or n: where a text
// field or line stops.
std::size_t FindLineStop(const unsigned char* p, std::size_t n);

// The offset of the first byte above 0x20 or Ctrl-Z in [p, p + n), or n:
// where the blanks, control characters and line ends before a number stop.
std::size_t FindNumberStart(const unsigned char* p, std::size_t n);

// The line ends among the n bytes at p: CR LF, a lone CR or a lone LF, so
// an LF right after a CR ends no line of its own; `before` is the byte just
// before p (0 for none).
std::size_t CountLineEnds(const unsigned char* p, std::size_t n, unsigned char before);

}  // namespace rtl
