// Several converters started at once in one add-on directory, each with a
// handle of its own: the lock files take them through one at a time, every
// run ends as a whole conversion, and a reader looking at KORVELLA.DAT all
// the while only ever finds the earlier file or one complete new one.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tests/fault/file_bytes.h"
#include "tests/fault/run_outcome.h"
#include "tests/fault/sample_addon.h"
#include "tests/support/spawn_run.h"
#include "tests/support/addon_dir.h"

namespace {

using faulttool::SampleAddon;

TEST(ConvertersAtOnce, EachEndsWholeAndTheFileIsAlwaysOneCompleteOutput) {
  const std::vector<std::string> handles = {"arwen", "brand", "corvin", "dagna", "eskil", "fenna"};
  std::vector<std::string> outputs;
  for (const std::string& h : handles) outputs.push_back(faulttool::NewDatWithHandle(h));
  const SampleAddon addon(KORVCONV_BIN);
  addon.Lay(true);
  const testsupport::AddonDir elsewhere;

  std::atomic<bool> running{true};
  long looks = 0;
  std::vector<std::string> torn;  // anything else a look found
  std::thread reader([&] {
    while (running) {
      const auto dat = faulttool::ReadFile(addon.File("KORVELLA.DAT"));
      ++looks;
      if (!dat) {
        torn.push_back("(no file)");
      } else if (*dat != faulttool::EarlierDat() &&
                 std::find(outputs.begin(), outputs.end(), *dat) == outputs.end()) {
        torn.push_back(*dat);
      }
    }
  });
  std::vector<testsupport::Started> runs;
  for (const std::string& h : handles) {
    runs.push_back(testsupport::Start(
        testsupport::Command{addon.Program(), {}, elsewhere.path(), h + "\n\n", {}}));
  }
  std::vector<testsupport::RunResult> results;
  for (testsupport::Started& run : runs) results.push_back(testsupport::Finish(run));
  running = false;
  reader.join();

  for (std::size_t i = 0; i < results.size(); ++i) {
    EXPECT_EQ(results[i].exitCode, 0) << handles[i] << ": " << faulttool::Describe(results[i]);
    EXPECT_TRUE(faulttool::ViewOf(results[i].out).verified) << handles[i];
  }
  EXPECT_EQ(torn, std::vector<std::string>{}) << "of " << looks << " looks";
  const auto last = addon.Read("KORVELLA.DAT");
  ASSERT_TRUE(last);
  EXPECT_NE(std::find(outputs.begin(), outputs.end(), *last), outputs.end()) << *last;
  EXPECT_EQ(addon.Read("KORVELLA.CFG"), faulttool::SampleCfg());
  EXPECT_EQ(addon.Entries(),
            (std::vector<std::string>{"KORVELLA.CFG", "KORVELLA.DAT", "censor.dat", "korvconv"}))
      << "no lock or temporary file left";
  std::printf("%zu converters at once: %ld looks at KORVELLA.DAT meanwhile, %zu torn\n",
              handles.size(), looks, torn.size());
}

}  // namespace
