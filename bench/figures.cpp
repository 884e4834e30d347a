/*
 * Sorts a copy of the samples to find their median, and judges a figure against its limit while
 * printing it.
 */
#include "bench/figures.h"

#include <algorithm>
#include <cstdio>

namespace bench {

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  if (values.size() % 2 == 1) return values[mid];
  return (values[mid - 1] + values[mid]) / 2;
}

bool PrintFigure(const std::string& name, double value, const std::string& unit, Bound bound,
                 double limit, int decimals) {
  // Judged before rounding, with the limit itself passing: 1.504 against at most 1.5 prints as
  // 1.50 <= 1.50 and MISSED.
  const bool met = bound == Bound::AtMost ? value <= limit : value >= limit;
  const char* spaced = unit.empty() ? "" : " ";
  std::printf("figure %s: %.*f%s%s (target %s %.*f%s%s): %s\n", name.c_str(), decimals, value,
              spaced, unit.c_str(), bound == Bound::AtMost ? "<=" : ">=", decimals, limit, spaced,
              unit.c_str(), met ? "met" : "MISSED");
  std::fflush(stdout);
  return met;
}

}  // namespace bench
