/*
 * Checks that a lock name is the data name with its last character made a capital X, and that
 * names which cannot yield a separate lock file end with error 102.
 */
#include "lock/lockname.h"

#include <gtest/gtest.h>

#include <string>

#include "rtl/runerror.h"

namespace {

TEST(LockName, ReplacesTheLastCharacterByCapitalX) {
  // 254 characters plus the last make 255; only the last may change.
  const std::string longName = std::string(254, 'd') + "t";
  const struct {
    std::string data;
    std::string lock;
  } cases[] = {
      {"KORVELLA.CFG", "KORVELLA.CFX"},
      {"C:\\DOORS\\KORV\\KORVELLA.DAT", "C:\\DOORS\\KORV\\KORVELLA.DAX"},
      {"/srv/bbs/korv/korvella.cfg", "/srv/bbs/korv/korvella.cfX"},  // case kept
      {"A", "X"},
      {longName, std::string(254, 'd') + "X"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    EXPECT_EQ(lordlock::LockName(rtl::String(c.data)).view(), c.lock);
  }
}

TEST(LockName, RefusesNamesWithoutASeparateLockFile) {
  // "x" would become "X", which differs only in case and so names the same file.
  for (const char* name : {"", "KORVELLA.CFX", "korvella.cfx", "x"}) {
    SCOPED_TRACE(name);
    try {
      lordlock::LockName(rtl::String(name));
      ADD_FAILURE() << "no run-time error";
    } catch (const rtl::RunError& error) {
      EXPECT_EQ(error.code(), 102);
    }
  }
}

}  // namespace
