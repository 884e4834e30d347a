/*
 * Maps small DOS numbers to Windows handles through one fixed table: AdoptHandle takes ownership,
 * SystemHandle only lends, and ReleaseHandle leaves the close to its caller.
 */
#include "rtl/win32/handles.h"
#include "rtl/win32/sys.h"

#include <array>
#include <cstddef>

namespace rtl::win32 {
namespace {

// Numbers 0-4 are the standard devices on DOS; files count from 5.
constexpr dos::Handle kFirstFile = 5;
// Slots 0-4 stay empty, which leaves room for 35 files, numbers 5 to 39.
constexpr std::size_t kTableSize = 40;

std::array<HANDLE, kTableSize> table = [] {
  std::array<HANDLE, kTableSize> t{};
  t.fill(INVALID_HANDLE_VALUE);
  return t;
}();

bool InTable(dos::Handle h) {
  return h >= kFirstFile && static_cast<std::size_t>(h) < kTableSize;
}

}  // namespace

dos::Handle AdoptHandle(HANDLE h) {
  // The lowest free number is taken: with 5 and 7 in use, 6 is next.
  for (std::size_t i = kFirstFile; i < kTableSize; ++i) {
    if (table[i] == INVALID_HANDLE_VALUE) {
      table[i] = h;
      return static_cast<dos::Handle>(i);
    }
  }
  sys::CloseHandle(h);
  return dos::kNoHandle;
}

HANDLE SystemHandle(dos::Handle h) {
  return InTable(h) ? table[static_cast<std::size_t>(h)] : INVALID_HANDLE_VALUE;
}

HANDLE ReleaseHandle(dos::Handle h) {
  if (!InTable(h)) return INVALID_HANDLE_VALUE;
  const HANDLE system = table[static_cast<std::size_t>(h)];
  // Emptied at once, so a second release of the number gets INVALID_HANDLE_VALUE, not a closed
  // handle.
  table[static_cast<std::size_t>(h)] = INVALID_HANDLE_VALUE;
  return system;
}

HANDLE StdHandle(int fd) {
  switch (fd) {
    // Null comes back where the process has no such stream.
    case 0: return ::GetStdHandle(STD_INPUT_HANDLE);
    case 1: return ::GetStdHandle(STD_OUTPUT_HANDLE);
    case 2: return ::GetStdHandle(STD_ERROR_HANDLE);
    default: return INVALID_HANDLE_VALUE;
  }
}

}  // namespace rtl::win32
