// The question that tells a UTF-8 terminal from an 8-bit one (code page
// 437 in SyncTERM or PuTTY, Latin-1 in an old xterm), as vim asks how wide
// ambiguous characters are: the two bytes of one UTF-8 character, then a
// request for the cursor's position (CSI 6 n). A UTF-8 terminal moves one
// column, an 8-bit one two. The bytes are the ä of UTF-8 (narrow in every
// UTF-8 terminal, East Asian ones included), and two printable characters
// in every 8-bit set (├ñ in code page 437, Ã¤ in Latin-1): no C1 control.
#include "rtl/console/charset_question.h"

#include <sys/stat.h>

#include <cstdint>
#include <string_view>

#include "rtl/console/console_device.h"
#include "rtl/monotonic.h"
#include "rtl/posix/console/cursor_report.h"
#include "rtl/posix/console/typed_ahead.h"
#include "rtl/stdout_text.h"

namespace rtl::console {
namespace {

// A round trip to a terminal at the far end of an ssh link, a satellite
// hop included, takes well under a second; twice that leaves room for a
// loaded server. A terminal that never answers costs it once, at the start.
constexpr int kAnswerWaitMs = 2000;

// Row 2, so that the report (ESC [ 2 ; column R) is never a key: xterm's
// Shift-F3 is ESC [ 1 ; 2 R.
constexpr std::string_view kQuestion = "\x1b[2H\xC3\xA4\x1b[6n";
static_assert(kQuestionRow == 2 && kQuestionColumns == 2);
constexpr int kUtf8Column = 2;
constexpr int kEightBitColumn = 3;

bool SameTerminal(int inFd, int outFd) {
  struct stat in {};
  struct stat out {};
  if (::fstat(inFd, &in) != 0 || ::fstat(outFd, &out) != 0) return false;
  return S_ISCHR(in.st_mode) && S_ISCHR(out.st_mode) && in.st_rdev == out.st_rdev;
}

TerminalAnswer AnswerOf(int column) {
  if (column == kUtf8Column) return TerminalAnswer::Utf8;
  if (column == kEightBitColumn) return TerminalAnswer::EightBit;
  return TerminalAnswer::None;  // some other cursor: no answer to this question
}

}  // namespace

TerminalAnswer AskCharacterSet(int inFd, int outFd, bool& asked) {
  asked = false;
  if (!SameTerminal(inFd, outFd)) return TerminalAnswer::None;
  asked = true;  // a write that failed may still have shown some of it
  if (WriteOutput(outFd, kQuestion.data(), kQuestion.size()) != dos::kOk) return TerminalAnswer::None;
  // Byte by byte, and no further than the report: what follows it waits at
  // the terminal for the key reader.
  CursorReportScanner scanner;
  TerminalAnswer answer = TerminalAnswer::None;
  const std::int64_t deadline = MonotonicMs() + kAnswerWaitMs;
  for (std::int64_t left = kAnswerWaitMs; left > 0 && !scanner.Full(); left = deadline - MonotonicMs()) {
    if (device::WaitForInput(inFd, static_cast<int>(left)) != device::Wait::Ready) break;
    unsigned char byte = 0;
    const long n = device::ReadSome(inFd, &byte, 1);
    if (n == 0) break;  // the terminal's end, or a read error for the I/O check
    if (n < 0) continue;
    if (scanner.Feed(byte)) {
      answer = AnswerOf(scanner.Column());
      break;
    }
  }
  scanner.KeepUnfinishedReport();
  typed_ahead::Keep(inFd, scanner.Kept(), scanner.KeptCount());
  return answer;
}

}  // namespace rtl::console
