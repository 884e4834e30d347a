// An array indexed First..Last, as the library's tables are numbered
// (Cuss[1..20], gDays[0..6]), so code and tables count alike.
#pragma once

#include <array>
#include <cstddef>

namespace velmorra {

template <typename T, int First, int Last>
struct RangedArray {
  static_assert(First <= Last, "an array holds at least one entry");
  static constexpr int kFirst = First;
  static constexpr int kLast = Last;

  std::array<T, static_cast<std::size_t>(Last - First + 1)> items{};

  constexpr T& operator[](int i) { return items.at(Slot(i)); }
  constexpr const T& operator[](int i) const { return items.at(Slot(i)); }

  constexpr auto begin() { return items.begin(); }
  constexpr auto end() { return items.end(); }
  constexpr auto begin() const { return items.begin(); }
  constexpr auto end() const { return items.end(); }

 private:
  static constexpr std::size_t Slot(int i) { return static_cast<std::size_t>(i - First); }
};

}  // namespace velmorra
