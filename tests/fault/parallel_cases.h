// Runs many independent cases on a few threads, each thread with its own
// add-on directory: the fault walks run hundreds of whole conversions and
// must stay within seconds.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "tests/fault/sample_addon.h"

namespace faulttool {

// Between 2 and 8, by the number of processors.
unsigned CaseThreads();

// Calls run(i, addon) for every i below count; each thread owns one addon
// with `program` copied in under `programName`. run must not throw.
void RunCasesInParallel(std::size_t count, const std::string& program,
                        const std::string& programName,
                        const std::function<void(std::size_t, SampleAddon&)>& run);
inline void RunCasesInParallel(std::size_t count, const std::string& program,
                               const std::function<void(std::size_t, SampleAddon&)>& run) {
  RunCasesInParallel(count, program, "korvconv", run);
}

}  // namespace faulttool
