// The answer rules of the handle prompt, with a handle already set: the run
// itself always passes an empty one, so only here does "keep it" show.
#include "converter/conversion.h"

#include <gtest/gtest.h>

namespace {

TEST(SysopHandleFromAnswer, OneBlankClearsEnterKeepsAnythingElseInCapitals) {
  const struct {
    const char* answer;
    const char* before;
    const char* handle;
  } cases[] = {
      {"", "RAVEN", "RAVEN"},          // Enter alone keeps the handle passed in
      {"", "", ""},
      {" ", "RAVEN", ""},              // one blank clears it
      {"  ", "RAVEN", "  "},           // two blanks are an answer, kept whole
      {" raven ", "X", " RAVEN "},
      {"`4red", "X", "`4RED"},
      {"Grim\x84z", "X", "GRIM\x84Z"},  // only a to z change
  };
  for (const auto& c : cases) {
    EXPECT_EQ(korvconv::SysopHandleFromAnswer(c.answer, c.before).view(), c.handle)
        << '"' << c.answer << "\" with \"" << c.before << '"';
  }
}

}  // namespace
