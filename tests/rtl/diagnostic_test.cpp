// The line on standard error that says why a run ended: its parts, the
// bytes that may not reach a terminal raw, and the cause carried from where
// the error is raised to the end of the run.
#include "rtl/diagnostic.h"

#include <gtest/gtest.h>

#include <string>

#include "rtl/exitseq.h"
#include "rtl/runerror.h"

namespace {

using namespace std::string_literals;

// Formats under a fixed program name, which is why the expected lines start with korvconv.
std::string Line(const rtl::DiagnosticParts& parts) {
  return std::string(rtl::FormatDiagnostic("korvconv", parts).view());
}

// The parts stand in the order file, line, value, reason and code. An empty string, a line of 0 or
// a code of 0 means that the cause lacks that part.
struct LineCase {
  const char* name;
  rtl::DiagnosticParts parts;
  std::string expected;
};

class DiagnosticLine : public testing::TestWithParam<LineCase> {};

TEST_P(DiagnosticLine, LeavesOutWhatTheCauseLacks) {
  EXPECT_EQ(Line(GetParam().parts), GetParam().expected);
}

// Without a reason the text is the meaning of the code: 5 gives "access denied", while 199, which
// has no meaning of its own, gives a plain "run-time error". A code of 0 drops the bracket at the
// end.
INSTANTIATE_TEST_SUITE_P(
    Parts, DiagnosticLine,
    testing::Values(
        LineCase{"file_line_value_and_reason",
                 {"/bbs/korvella/KORVELLA.CFG", 7, "12x", "is not a number", 106},
                 "korvconv: /bbs/korvella/KORVELLA.CFG:7: \"12x\" is not a number (run-time error 106)\n"},
        LineCase{"file_and_the_meaning_of_the_code",
                 {"/bbs/korvella/KORVELLA.DAT", 0, {}, {}, 5},
                 "korvconv: /bbs/korvella/KORVELLA.DAT: access denied (run-time error 5)\n"},
        LineCase{"no_file", {{}, 0, {}, {}, 101}, "korvconv: disk write error: the disk or the quota is full (run-time error 101)\n"},
        LineCase{"an_end_that_is_no_run_time_error",
                 {"/usr/bin/KORVELLA.CFG", 0, {}, "not found", 0},
                 "korvconv: /usr/bin/KORVELLA.CFG: not found\n"},
        LineCase{"a_number_nobody_named", {{}, 0, {}, {}, 199}, "korvconv: run-time error (run-time error 199)\n"},
        // A DOS path keeps its backslashes; a quote in a value stays too.
        LineCase{"backslashes_and_quotes_stay",
                 {"C:\\BBS\\KORVELLA.CFG", 12, "C:\\DOORS\\\"X\"", "is not a number", 106},
                 "korvconv: C:\\BBS\\KORVELLA.CFG:12: \"C:\\DOORS\\\"X\"\" is not a number (run-time error 106)\n"}),
    [](const testing::TestParamInfo<LineCase>& p) { return std::string(p.param.name); });

// Nothing but printable ASCII reaches the terminal from a name or a value:
// ESC, CSI in its 8-bit form, DEL, NUL, CR and LF are written as \xHH.
TEST(DiagnosticLine, NoControlByteOfANameOrValueGoesOutRaw) {
  // The literal is split after \x9b because a hex escape takes in every hex digit that follows and
  // would swallow the 31.
  const std::string name = "/bbs/\x1b]0;owned\x07/\r\n\x9b" "31m/"s;
  // The s suffix takes the literal's full length, so the NUL in the middle does not end the value.
  const std::string value = "1\x7f\x1b[2J\x00\xe9"s;
  const std::string line = Line({name, 5, value, "is not a number", 106});
  EXPECT_EQ(line,
            "korvconv: /bbs/\\x1B]0;owned\\x07/\\x0D\\x0A\\x9B31m/:5: \"1\\x7F\\x1B[2J\\x00\\xE9\" "
            "is not a number (run-time error 106)\n");
  // Stops before the last byte, which is the newline that ends the line. The cast makes bytes from
  // 0x80 up compare as large numbers even where char is signed.
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "byte " << i;
  }
}

TEST(DiagnosticLine, AnOversizedLineIsCutButStillEnds) {
  // Each \x01 is written as four characters, so this name alone would need twelve times the room.
  const std::string huge(3 * rtl::kDiagnosticRoom, '\x01');
  const std::string line = Line({huge, 0, {}, "not found", 0});
  // The cut line fills the room exactly, with its last place kept for the newline.
  EXPECT_EQ(line.size(), rtl::kDiagnosticRoom);
  EXPECT_EQ(line.back(), '\n');
}

// --- the cause travels with the error --------------------------------------

class CauseOfTheError : public testing::Test {
 protected:
  // IOResult hands over the pending error and clears it, so that no test starts with an error left
  // by another.
  void SetUp() override { rtl::IOResult(); }
  void TearDown() override { rtl::IOResult(); }
};

// Has IOCheck raise the pending error and gives the cause that the exception carries. If nothing
// is raised, the test is marked as failed and an empty cause comes back.
rtl::ErrorCause CaughtCause() {
  try {
    rtl::IOCheck();
  } catch (const rtl::RunError& e) {
    return e.cause();
  }
  ADD_FAILURE() << "no run-time error";
  return {};
}

TEST_F(CauseOfTheError, TheFirstErrorsCauseIsTheOneRaised) {
  rtl::SetInOutRes(rtl::dos::kAccessDenied, rtl::CauseInFile("A.DAT"));
  // An error is already pending here, so neither this code nor its cause may take the place of the
  // first.
  rtl::SetInOutRes(rtl::dos::kDiskWriteError, rtl::CauseInFile("B.DAT"));
  EXPECT_EQ(CaughtCause().file.view(), "A.DAT");
}

TEST_F(CauseOfTheError, ACollectedErrorTakesItsCauseAlong) {
  rtl::SetInOutRes(rtl::dos::kAccessDenied, rtl::CauseInFile("A.DAT"));
  EXPECT_EQ(rtl::IOResult(), 5);
  // The same code as before, this time without a cause: telling errors apart by their number alone
  // would bring A.DAT back.
  rtl::SetInOutRes(rtl::dos::kAccessDenied);
  EXPECT_TRUE(CaughtCause().file.empty()) << "the collected error's cause came back";
}

TEST_F(CauseOfTheError, ACodeClearedByHandLeavesNoCauseBehind) {
  rtl::SetInOutRes(rtl::dos::kFileNotFound, rtl::CauseInFile("A.DAT"));
  // Clears the code by assignment and not through IOResult. The next error is set without a cause
  // and must not pick up A.DAT.
  rtl::InOutRes = 0;
  rtl::SetInOutRes(rtl::dos::kDiskWriteError);
  EXPECT_TRUE(CaughtCause().file.empty());
}

TEST_F(CauseOfTheError, SuccessRecordsNoCause) {
  // A cause that comes with kOk has to be dropped, or the error set next would name A.DAT.
  rtl::SetInOutRes(rtl::dos::kOk, rtl::CauseInFile("A.DAT"));
  EXPECT_EQ(rtl::InOutRes, 0);
  rtl::SetInOutRes(rtl::dos::kFileNotFound);
  EXPECT_TRUE(CaughtCause().file.empty());
}

// --- the exit sequence writes it ------------------------------------------

struct EndCase {
  const char* name;
  // A plain function pointer; the lambdas below convert to it because they capture nothing.
  void (*body)();
  const char* program;  // the name RunProgram is given
  const char* out;      // standard output, after the prefix "Runtime error "
  const char* err;
};

class EndOfTheRun : public testing::TestWithParam<EndCase> {};

TEST_P(EndOfTheRun, SaysWhyOnStandardErrorAfterTheErrorLine) {
  const EndCase& c = GetParam();
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // Comes back even when the body halts or throws, so the captured output can be read afterwards.
  rtl::RunProgram(c.body, c.program);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  // Only the start is compared, which leaves the address after "at" open. With an empty c.out the
  // comparison holds whatever was printed, so the quiet cases are decided by standard error, which
  // is compared whole.
  EXPECT_EQ(out.substr(0, std::string(c.out).size()), c.out);
  EXPECT_EQ(err, c.err);
}

// A body that throws something other than a run-time error, here an int, ends as error 217 at
// 0000:0000. Halt writes a line only when it is given a cause, and an empty program name keeps
// standard error empty even for a run-time error.
INSTANTIATE_TEST_SUITE_P(
    Ends, EndOfTheRun,
    testing::Values(
        EndCase{"run_time_error_with_its_cause",
                [] { rtl::RaiseRunError(rtl::dos::kAccessDenied, rtl::CauseInFile("/x/KORVELLA.DAT")); },
                "korvconv", "Runtime error 005 at ",
                "korvconv: /x/KORVELLA.DAT: access denied (run-time error 5)\n"},
        EndCase{"checked_io_error",
                [] {
                  rtl::SetInOutRes(rtl::dos::kDiskWriteError, rtl::CauseInFile("/x/KORVELLA.DAT"));
                  // SetInOutRes only records the error; this call raises it, with the recorded
                  // cause.
                  rtl::IOCheck();
                },
                "korvconv", "Runtime error 101 at ",
                "korvconv: /x/KORVELLA.DAT: disk write error: the disk or the quota is full (run-time error 101)\n"},
        EndCase{"unexpected_failure", [] { throw 42; }, "korvconv", "Runtime error 217 at 0000:0000.",
                "korvconv: unexpected failure (run-time error 217)\n"},
        EndCase{"exit_that_says_why",
                [] {
                  rtl::ErrorCause cause = rtl::CauseInFile("/x/KORVELLA.CFG");
                  cause.reason = "not found";
                  // The 1 is an exit code and no run-time error, so the line ends after the reason
                  // without a number.
                  rtl::Halt(1, cause);
                },
                "korvconv", "", "korvconv: /x/KORVELLA.CFG: not found\n"},
        EndCase{"plain_exit_says_nothing", [] { rtl::Halt(255); }, "korvconv", "", ""},
        EndCase{"normal_end_says_nothing", [] {}, "korvconv", "", ""},
        EndCase{"without_a_program_name_nothing",
                [] { rtl::RaiseRunError(rtl::dos::kAccessDenied, rtl::CauseInFile("/x/A")); }, "",
                "Runtime error 005 at ", ""}),
    [](const testing::TestParamInfo<EndCase>& p) { return std::string(p.param.name); });

}  // namespace
