// Small helpers for printing benchmark figures against their targets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// The middle value (the mean of the two middle ones for an even count); 0
// for none.
double Median(std::vector<double> values);

enum class Bound : std::uint8_t { AtMost, AtLeast };

// Prints one judged figure on a line of its own,
//   figure NAME: VALUE UNIT (target <= LIMIT): met
// (or MISSED), the form bench/run.sh gathers and --check fails on; returns
// whether the target was met. `decimals` for the value and the limit.
bool PrintFigure(const std::string& name, double value, const std::string& unit, Bound bound,
                 double limit, int decimals = 2);

}  // namespace bench
