/*
 * Workers draw case numbers from one shared atomic counter, so a slow case holds up only its own
 * thread.
 */
#include "tests/fault/parallel_cases.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace faulttool {

unsigned CaseThreads() {
  // hardware_concurrency may return 0 when the number is unknown; the clamp then gives 2.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return std::clamp(cores, 2u, 8u);
}

void RunCasesInParallel(std::size_t count, const std::string& program,
                        const std::string& programName,
                        const std::function<void(std::size_t, SampleAddon&)>& run) {
  // Three cases on 16 processors give min(8, 3) = 3 threads; no cases, none.
  const auto threads = static_cast<unsigned>(std::min<std::size_t>(CaseThreads(), count));
  // Every copy of the program is made before any case starts a process.
  std::vector<std::unique_ptr<SampleAddon>> addons;
  for (unsigned t = 0; t < threads; ++t) {
    addons.push_back(std::make_unique<SampleAddon>(program, programName));
  }
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) {
    // t is copied, as the loop changes it while workers run.
    pool.emplace_back([&, t] {
      for (std::size_t i = next++; i < count; i = next++) run(i, *addons[t]);
    });
  }
  for (std::thread& worker : pool) worker.join();
}

}  // namespace faulttool
