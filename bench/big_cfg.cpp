/*
 * Writes a whole config file through one stdio stream, padding it with Repeat either inside the
 * first line or before the owner number; the && chain on ok skips the writes after a failure.
 */
#include "bench/big_cfg.h"

#include <algorithm>
#include <cstdio>

namespace bench {
namespace {

// Writes `bytes` bytes of `unit` repeated (cut off at the end).
bool Repeat(std::FILE* out, const std::string& unit, long bytes) {
  // Whole units only, so blocks join without breaking the pattern: the 18-byte name stops at 65538
  // bytes.
  std::string block;
  while (block.size() < 65536) block += unit;
  for (long left = bytes; left > 0;) {
    const auto n = static_cast<std::size_t>(std::min(left, static_cast<long>(block.size())));
    if (std::fwrite(block.data(), 1, n, out) != n) return false;
    left -= static_cast<long>(n);
  }
  return true;
}

bool Put(std::FILE* out, const char* text) { return std::fputs(text, out) >= 0; }

}  // namespace

const char* ShapeName(CfgShape shape) {
  return shape == CfgShape::LongFirstLine ? "long first line" : "empty lines before a number";
}

bool WriteBigCfg(CfgShape shape, long bytes, const std::string& path) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  const bool longLine = shape == CfgShape::LongFirstLine;
  bool ok = longLine ? Repeat(out, "Ironhold Keep BBS ", bytes) && Put(out, "\r\n")
                     : Put(out, "Ironhold Keep BBS\r\n");
  ok = ok && Put(out, "C:\\DOORS\\LORD\\\r\nRavenshadow\r\nMarta Okonkwo\r\n");
  if (!longLine) ok = ok && Repeat(out, "\r\n", bytes);
  ok = ok && Put(out, "7\r\n2\r\n125000\r\n1234567\r\n42\r\n1500\r\n11\r\nC:\\DOORS\\LORD\\KORVELLA\\\r\n");
  // fclose stands first so that it runs even after a failed write and its own flush error counts.
  return std::fclose(out) == 0 && ok;
}

}  // namespace bench
