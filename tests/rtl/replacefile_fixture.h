// What the replacement's tests of both systems share: text written through
// a replacing file, and lines long enough to fill several 128-byte blocks.
#pragma once

#include <string>
#include <vector>

#include "rtl/exitseq.h"
#include "rtl/replacefile.h"
#include "rtl/textfile.h"
#include "tests/rtl/rtl_fixture.h"

namespace rtltest {

class ReplacingTextFile : public ScratchDir {
 protected:
  // Writes `lines` through a replacing file named `name`, asking `check`
  // before the commit; the pending error code after the close (0 on success).
  int WriteLines(const std::string& name, const std::vector<std::string>& lines,
                 rtl::dos::CommitCheck check = nullptr) {
    rtl::TextFile f;
    rtl::Assign(f, Name(name));
    rtl::RewriteReplacing(f, check);
    for (const std::string& line : lines) {
      rtl::Write(f, line);
      rtl::WriteLn(f);
    }
    rtl::Close(f);
    const int code = rtl::IOResult();
    rtl::RunExitCleanups();  // what the exit sequence would do after a failure
    return code;
  }
};

inline const std::vector<std::string> kLongLines(6,
                                                 std::string(60, 'x'));  // several 128-byte blocks

inline std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

}  // namespace rtltest
