// A set of character codes: one bit for each of the 256 codes, 32 bytes in
// all, as the door library's constant sets are laid out.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace velmorra {

struct CharSet {
  std::array<std::uint8_t, 32> bits{};

  constexpr bool contains(unsigned char c) const {
    return (bits[c >> 3] & (1u << (c & 7u))) != 0;
  }
};
static_assert(sizeof(CharSet) == 32, "a set of char takes one bit per code");

constexpr CharSet MakeCharSet(std::initializer_list<unsigned char> members) {
  CharSet set{};
  for (unsigned char c : members) {
    set.bits[c >> 3] = static_cast<std::uint8_t>(set.bits[c >> 3] | (1u << (c & 7u)));
  }
  return set;
}

}  // namespace velmorra
