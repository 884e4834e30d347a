#include "bench/figures.h"

#include <algorithm>

namespace bench {

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  if (values.size() % 2 == 1) return values[mid];
  return (values[mid - 1] + values[mid]) / 2;
}

std::string Verdict(double value, double limit) { return value <= limit ? "met" : "MISSED"; }

}  // namespace bench
