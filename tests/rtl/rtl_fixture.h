// A scratch directory per test and small helpers to plant entries in it.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "rtl/bstring.h"
#include "rtl/ctrlbreak.h"
#include "rtl/runerror.h"
#include "rtl/sys.h"

namespace rtltest {

class ScratchDir : public ::testing::Test {
 public:
  void SetUp() override {
    char pattern[] = "/tmp/korv-rtl-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    rtl::InOutRes = 0;
    rtl::BreakPending = 0;
    rtl::sys::ClearFaults();
    rtl::sys::SetWriteDelayMs(0);
  }
  void TearDown() override {
    rtl::sys::ClearFaults();
    rtl::InOutRes = 0;
    rtl::BreakPending = 0;
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // The full name of an entry of the scratch directory.
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  rtl::String Name(const std::string& name) const { return rtl::String(Path(name)); }

  void Plant(const std::string& name, const std::string& bytes) const {
    std::ofstream out(Path(name), std::ios::binary);
    out << bytes;
  }
  std::string Contents(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  bool Present(const std::string& name) const {
    struct stat st {};
    return lstat(Path(name).c_str(), &st) == 0;
  }
  void MakeReadOnly(const std::string& name) const { chmod(Path(name).c_str(), 0444); }

  std::string dir_;
};

}  // namespace rtltest
