// A broken invariant is a finding: the fuzz targets name it and abort, so that
// libFuzzer keeps the input that broke it.
#pragma once

#include <source_location>

namespace fuzz {

void Require(bool holds, const char* what,
             std::source_location where = std::source_location::current());

}  // namespace fuzz
