// Small helpers for printing benchmark figures against their targets.
#pragma once

#include <string>
#include <vector>

namespace bench {

// The middle value (the mean of the two middle ones for an even count); 0
// for none.
double Median(std::vector<double> values);

// "met" or "MISSED" for a figure that must not exceed its limit.
std::string Verdict(double value, double limit);

}  // namespace bench
