/*
 * Reads the machine type from a program's PE header to choose between two loader names, then tries
 * ProgramOnPath's answer before /usr/lib/wine.
 */
#include "tests/support/wine_loader.h"

#include <unistd.h>

#include <cstdint>
#include <fstream>

#include "tests/support/spawn_run.h"

namespace testsupport {
namespace {

// The machine field of a PE file's header (0x8664 for x86-64), or 0.
std::uint16_t PeMachine(const std::string& exe) {
  std::ifstream in(exe, std::ios::binary);
  unsigned char bytes[4] = {};
  in.seekg(0x3C);
  in.read(reinterpret_cast<char*>(bytes), 4);
  std::uint32_t header = 0;
  // Little-endian, so the highest byte goes in first: 80 00 00 00 gives 0x80.
  for (int i = 3; i >= 0; --i) header = header << 8 | bytes[i];
  // The machine field follows the four-byte PE signature.
  in.seekg(header + 4);
  in.read(reinterpret_cast<char*>(bytes), 2);
  // Any failed open, seek or read leaves the stream false, so the caller falls back to "wine".
  return in ? static_cast<std::uint16_t>(bytes[1] << 8 | bytes[0]) : 0;
}

bool Runnable(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

}  // namespace

std::string WineLoaderFor(const std::string& exe) {
  constexpr std::uint16_t kX86_64 = 0x8664;
  const std::string name = PeMachine(exe) == kX86_64 ? "wine64" : "wine";
  for (const std::string& candidate : {ProgramOnPath(name), "/usr/lib/wine/" + name}) {
    // Without a slash, access would look in the current directory.
    if (candidate.find('/') != std::string::npos && Runnable(candidate)) return candidate;
  }
  return {};
}

}  // namespace testsupport
