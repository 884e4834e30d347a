// A scratch directory per test and small helpers to plant entries in it, on
// either system.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "rtl/bstring.h"
#include "rtl/ctrlbreak.h"
#include "rtl/runerror.h"
#include "rtl/sys.h"
#include "tests/support/run_time_state.h"
#include "tests/support/scratch_dir.h"

namespace rtltest {

class ScratchDir : public ::testing::Test {
 public:
  void SetUp() override { testsupport::ClearRunTimeState(); }
  void TearDown() override { testsupport::ClearRunTimeState(); }

  // The full name of an entry of the scratch directory, and the same as
  // the program holds it.
  std::string Path(const std::string& name) const { return scratch_.File(name); }
  rtl::String Name(const std::string& name) const { return scratch_.Name(name); }

  void Plant(const std::string& name, const std::string& bytes) const {
    std::ofstream out(Path(name), std::ios::binary);
    out << bytes;
  }
  std::string Contents(const std::string& name) const {
    return scratch_.Has(name) ? scratch_.Read(name) : std::string();
  }
  bool Present(const std::string& name) const { return scratch_.Has(name); }
  void MakeReadOnly(const std::string& name) const { testsupport::SetReadOnly(Path(name), true); }
  std::vector<std::string> Entries() const { return scratch_.Entries(); }

  testsupport::ScratchDir scratch_{"rtl"};
  const std::string dir_ = scratch_.path();
};

}  // namespace rtltest
