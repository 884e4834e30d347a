#include "rtl/textfile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/rtl/rtl_fixture.h"
#include "tests/support/event_guard.h"
#include "tests/support/system_errors.h"

namespace {

using namespace std::string_literals;
using rtl::String;
using rtl::TextFile;
namespace dos = rtl::dos;
namespace sys = rtl::sys;

std::string Repeated(const std::string& unit, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += unit;
  return out;
}

class TextFileTest : public rtltest::ScratchDir {
 public:
  // Opens a fixture of these bytes for reading.
  void Open(TextFile& f, const std::string& bytes) {
    // The name is the same on each call, so a loop over a table replaces the bytes row by row; the
    // file of the row before has to be closed by then.
    Plant("fixture", bytes);
    rtl::Assign(f, Name("fixture"));
    rtl::Reset(f);
    // ASSERT_EQ leaves only this helper, and the calling test goes on. Callers clear an expected
    // error before they open the next file, or it would show up here.
    ASSERT_EQ(rtl::InOutRes, 0);
  }

  // Reads `count` lines as text fields of the bound, each followed by the
  // skip to the next line, as OLD_READ_CONFIG reads its text lines.
  template <std::size_t N>
  std::vector<std::string> Lines(const std::string& bytes, int count) {
    TextFile f;
    Open(f, bytes);
    std::vector<std::string> out;
    // The count may go past the last line. Reads at the end of the file give empty fields and no
    // error, which the tables use to show that nothing follows.
    for (int i = 0; i < count; ++i) {
      rtl::BString<N> field;
      // Read stops at the bound or in front of the line end and does not take the line end itself.
      // The ReadLn after it drops what is left of the line together with its end, so each pass
      // starts on a fresh line.
      rtl::Read(f, field);
      rtl::ReadLn(f);
      out.emplace_back(field.view());
    }
    rtl::Close(f);
    return out;
  }
};

// ---- text lines ----

TEST_F(TextFileTest, TextLinesEndAtCrLfLoneCrOrLoneLf) {
  // The number of expected lines is also the number of reads, so a trailing "" asks for one more
  // line than the bytes hold.
  struct Row {
    std::string bytes;
    std::vector<std::string> lines;
  };
  // With 127 bytes in front, a CR is the 128th and fills the text buffer. Whether an LF belongs to
  // it is known only after a refill; a reader that forgot the CR would report an empty line before
  // "next".
  const std::string x127(127, 'x');
  // One byte short of a system read, and the first 255 of them as a field.
  const std::string filled(rtl::kReadAheadSize - 1, 'x');
  const std::string x255(255, 'x');
  // Rows with a zero byte need the s suffix, since a plain literal would end at that byte when
  // turned into a string. In "a\r\r\nb" the first CR stands alone and the second pairs with the
  // LF, which makes two line ends and one empty line between.
  const std::vector<Row> rows = {
      {"abc\r\ndef\r\n", {"abc", "def", ""}},
      {"abc\rdef", {"abc", "def", ""}},
      {"abc\ndef\n", {"abc", "def", ""}},  // the mend: a Linux line end
      {"a\r\n\nb\rc", {"a", "", "b", "c"}},
      {"a\n\rb", {"a", "", "b"}},  // LF, then a lone CR: an empty line between
      {"a\r\r\nb", {"a", "", "b"}},
      {"a\r\n\r\n", {"a", "", ""}},
      {"", {"", ""}},
      {"abc", {"abc", ""}},  // no line end after the last line
      {"  x \t\r\n", {"  x \t"}},  // nothing is trimmed
      {"a\0b\x01\x7f\r\n"s, {"a\0b\x01\x7f"s}},
      {"\xb0\xff\r\n", {"\xb0\xff"}},
      {x127 + "\r\nnext", {x127, "next"}},  // CR last in the buffer, LF first in the next
      {x127 + "\r" + "next", {x127, "next"}},
      {x127 + "x\nnext", {x127 + "x", "next"}},
      {filled + "\r\nnext", {x255, "next"}},  // CR last in a system read, LF first in the next
      {filled + "\r" + "next", {x255, "next"}},
      {filled + "x\nnext", {x255, "next"}},
      {filled + "x\x1a" "next", {x255, ""}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Lines<255>(row.bytes, static_cast<int>(row.lines.size())), row.lines)
        << testing::PrintToString(row.bytes);
    EXPECT_EQ(rtl::InOutRes, 0);
  }
}

TEST_F(TextFileTest, ATextFieldKeepsAtMostItsBoundAndTheRestOfTheLineIsSkipped) {
  // Read takes "0123", ReadLn drops "456789" and the CR LF, and the second field starts at "next".
  EXPECT_EQ(Lines<4>("0123456789\r\nnext\r\n", 2), (std::vector<std::string>{"0123", "next"}));
  // The field is full exactly at the line end. ReadLn must still take only this CR LF; treating
  // the line as finished already would leave an empty second field.
  EXPECT_EQ(Lines<4>("0123\r\nnext", 2), (std::vector<std::string>{"0123", "next"}));
  EXPECT_EQ(Lines<4>("012\r\nnext", 2), (std::vector<std::string>{"012", "next"}));
  // A 60-character BBS name gives its first 50; the next line is still LordPath.
  const std::string name60(60, 'N');
  EXPECT_EQ(Lines<50>(name60 + "\r\nC:\\LORD\r\n", 2),
            (std::vector<std::string>{std::string(50, 'N'), "C:\\LORD"}));
  // Longer than the buffer and the bound.
  const std::string long300(300, 'L');
  // The 255 bytes of the field come from more than one fill of the 128-byte buffer; the other 45
  // and the LF are left for ReadLn.
  EXPECT_EQ(Lines<255>(long300 + "\nafter", 2),
            (std::vector<std::string>{std::string(255, 'L'), "after"}));
}

TEST_F(TextFileTest, AFieldReadWithoutReadLnLeavesTheRestOfTheLine) {
  TextFile f;
  Open(f, "0123456789\r\n");
  rtl::BString<4> a;
  rtl::BString<255> b;
  rtl::Read(f, a);
  // The bound only ends the field, not the line, so this read goes on at the "4".
  rtl::Read(f, b);
  EXPECT_EQ(a.view(), "0123");
  EXPECT_EQ(b.view(), "456789");
  rtl::Read(f, b);  // at the line end: empty, and it stays there
  EXPECT_EQ(b.view(), "");
  rtl::Close(f);
}

TEST_F(TextFileTest, CtrlZEndsTheFileAndIsNeverConsumed) {
  // The literal is split because c and d are hex digits: written in one piece, they would be taken
  // into the \x escape.
  EXPECT_EQ(Lines<255>("ab\x1a" "cd\r\nef", 3), (std::vector<std::string>{"ab", "", ""}));
  EXPECT_EQ(Lines<255>("abc\r\n\x1a" "def", 3), (std::vector<std::string>{"abc", "", ""}));
  // After the CR the reader looks for an LF and meets Ctrl-Z instead. It has to leave that byte in
  // place, or the third field would come from "def".
  EXPECT_EQ(Lines<255>("abc\r\x1a\ndef", 3), (std::vector<std::string>{"abc", "", ""}));
  TextFile f;
  Open(f, "ab\x1a" "cd");
  String s;
  rtl::Read(f, s);
  EXPECT_FALSE(s.empty());
  // Eof is asked again after each kind of read. If one of them stepped over the Ctrl-Z, "cd" would
  // become readable and Eof would turn false.
  EXPECT_TRUE(rtl::Eof(f));
  rtl::ReadLn(f);
  EXPECT_TRUE(rtl::Eof(f));
  EXPECT_EQ(rtl::ReadLongint(f), 0);
  EXPECT_TRUE(rtl::Eof(f));
  EXPECT_EQ(rtl::InOutRes, 0);
  rtl::Close(f);
}

TEST_F(TextFileTest, ALinuxEditedConfigReadsFieldByField) {
  // Twelve lines with LF ends, as an editor on Linux saves KORVELLA.CFG.
  TextFile f;
  Open(f, "My BBS\n/bbs/lord\nOwner\nReal Name\n3\n1\n500\n1000\n20\n5\n12\n/bbs/igm\n");
  rtl::BString<50> bbs;
  rtl::BString<100> lord;
  rtl::Read(f, bbs);
  rtl::ReadLn(f);
  rtl::Read(f, lord);
  rtl::ReadLn(f);
  EXPECT_EQ(bbs.view(), "My BBS");
  EXPECT_EQ(lord.view(), "/bbs/lord");
  // Two ReadLn calls without a Read pass over "Owner" and "Real Name", so the seven numbers start
  // at the fifth line.
  rtl::ReadLn(f);
  rtl::ReadLn(f);
  std::vector<std::int32_t> numbers;
  for (int i = 0; i < 7; ++i) {
    // The number stops in front of its LF. Without the ReadLn the next ReadLongint would still
    // work, as it skips line ends, but the text field after the last number would come out empty.
    numbers.push_back(rtl::ReadLongint(f));
    rtl::ReadLn(f);
  }
  EXPECT_EQ(numbers, (std::vector<std::int32_t>{3, 1, 500, 1000, 20, 5, 12}));
  rtl::BString<100> igm;
  rtl::Read(f, igm);
  EXPECT_EQ(igm.view(), "/bbs/igm");
  EXPECT_EQ(rtl::InOutRes, 0);
  rtl::Close(f);
}

// ---- numbers ----

TEST_F(TextFileTest, NumberTable) {
  // A word that cannot be converted gives the value 0 as well as the code, so a 0 in the table
  // means a real zero or an end of file only where the code is 0.
  struct Row {
    std::string bytes;
    std::int32_t value;
    int code;
  };
  // A number word holds at most 32 characters, sign and $ included, so this is the longest that is
  // read whole.
  const std::string zeros32(32, '0');
  // Decimal values are held to the signed range, while hex digits fill 32 bits and are then read
  // as signed: $FFFFFFFF is -1, and its negation is 1. Negating $80000000 wraps back to the same
  // INT32_MIN. The limit is on the value and not on the digits, so $00000000FF passes with ten of
  // them and $100000000 fails with nine.
  const std::vector<Row> rows = {
      {"12\r\n", 12, 0},
      {"  \t-5\r\n", -5, 0},
      {"+7", 7, 0},
      {"0", 0, 0},
      {"-0", 0, 0},
      {"007", 7, 0},
      {"2147483647", INT32_MAX, 0},
      {"-2147483648", INT32_MIN, 0},
      {"+2147483647", INT32_MAX, 0},
      {"2147483648", 0, 106},
      {"-2147483649", 0, 106},
      {"99999999999", 0, 106},
      {"$10", 16, 0},
      {"-$10", -16, 0},
      {"+$10", 16, 0},
      {"$ff", 255, 0},
      {"$Ff", 255, 0},
      {"$7FFFFFFF", INT32_MAX, 0},
      {"$FFFFFFFF", -1, 0},
      {"-$FFFFFFFF", 1, 0},
      {"$80000000", INT32_MIN, 0},
      {"-$80000000", INT32_MIN, 0},
      {"$00000000FF", 255, 0},  // leading zeros: still a 32-bit value
      {"$100000000", 0, 106},
      {"$", 0, 106},
      {"-$", 0, 106},
      {"$G", 0, 106},
      {"$-1", 0, 106},
      {"+", 0, 106},
      {"-", 0, 106},
      {"+-1", 0, 106},
      {"--1", 0, 106},
      {"1.5", 0, 106},
      {"1,000", 0, 106},
      {"12gold", 0, 106},
      {"12 gold", 12, 0},  // the rest of the line is not the number's
      {"12\tgold", 12, 0},
      {"abc", 0, 106},
      {"0x10", 0, 106},
      {"1$", 0, 106},
      {"1e5", 0, 106},
      {"\x7f", 0, 106},
      {"12\xff", 0, 106},
      {"\x01\x02\x00" "12"s, 12, 0},  // every byte up to 0x20 is skipped
      {"\r\n\r\n\n\r42", 42, 0},   // empty lines in front are passed over
      {"", 0, 0},                  // end of file: 0, no error
      {"   \r\n\t", 0, 0},
      {"\x1a" "12", 0, 0},         // Ctrl-Z: 0, no error
      {"  \x1a" "12", 0, 0},
      {"12\x1a", 12, 0},
      {zeros32 + "\r\n", 0, 0},
      {std::string(31, '0') + "9", 9, 0},           // a word of 32 characters
      {std::string(30, '0') + "99" + "1", 99, 0},   // the 33rd belongs to the next word
      {"-"s + std::string(31, '0'), 0, 0},
      {"$"s + std::string(31, '0'), 0, 0},
      // Blanks scanned eight at a time: the first that is not one counts,
      // wherever it stands in its eight, a high byte or a Ctrl-Z.
      {std::string(13, ' ') + "\x80" "1", 0, 106},
      {std::string(10, '\t') + "\xa1\x20" "1", 0, 106},
      {std::string(9, '\n') + "\x1a" "7", 0, 0},
      {std::string(16, '\x1f') + "!", 0, 106},
      {std::string(15, '\0') + "5", 5, 0},
      // Blanks to the end of a system read, the number in the next.
      {std::string(rtl::kReadAheadSize - 1, '\n') + "42", 42, 0},
      {std::string(rtl::kReadAheadSize, ' ') + "\x1a" "5", 0, 0},
  };
  for (const Row& row : rows) {
    TextFile f;
    Open(f, row.bytes);
    EXPECT_EQ(rtl::ReadLongint(f), row.value) << testing::PrintToString(row.bytes);
    EXPECT_EQ(rtl::InOutRes, row.code) << testing::PrintToString(row.bytes);
    // Cleared before Close, which does nothing while an error is pending; the file would stay open
    // and the next row's Open would fail its check.
    rtl::InOutRes = 0;
    rtl::Close(f);
  }
}

TEST_F(TextFileTest, AfterANumberReadLnSkipsTheRestOfTheLine) {
  TextFile f;
  Open(f, "12 gold\r\n34 gems\n-1\r\n");
  std::vector<std::int32_t> got;
  // Four reads for three lines: the last one finds the end of the file and gives 0 without an
  // error.
  for (int i = 0; i < 4; ++i) {
    got.push_back(rtl::ReadLongint(f));
    rtl::ReadLn(f);
  }
  EXPECT_EQ(got, (std::vector<std::int32_t>{12, 34, -1, 0}));
  EXPECT_EQ(rtl::InOutRes, 0);
  rtl::Close(f);
}

TEST_F(TextFileTest, AnEmptyNumberLineTakesTheValueOfTheNextLine) {
  TextFile f;
  Open(f, "\r\n5\r\n6\r\n");
  // The skip in front of a number treats line ends as blanks, so this read uses up two lines. In a
  // file read line by line, an empty number line thus moves every later value up by one.
  const std::int32_t first = rtl::ReadLongint(f);
  rtl::ReadLn(f);
  const std::int32_t second = rtl::ReadLongint(f);
  EXPECT_EQ(first, 5);
  EXPECT_EQ(second, 6);
  rtl::Close(f);
}

TEST_F(TextFileTest, AWordLongerThan32LeavesItsRestForTheNextRead) {
  TextFile f;
  // The first word is the 32 zeros. The next read starts directly at "77" although no blank
  // separates them, and the third finds 8.
  Open(f, std::string(32, '0') + "77 8");
  EXPECT_EQ(rtl::ReadLongint(f), 0);
  EXPECT_EQ(rtl::ReadLongint(f), 77);
  EXPECT_EQ(rtl::ReadLongint(f), 8);
  EXPECT_EQ(rtl::InOutRes, 0);
  rtl::Close(f);
}

// ---- end of file ----

TEST_F(TextFileTest, EofTable) {
  struct Row {
    std::string bytes;
    bool atStart;
    bool afterOneLine;
  };
  // Eof is true at a Ctrl-Z even with bytes behind it, and after the last line whether or not that
  // line had an end of its own. A lone CR LF is not yet the end: it holds one empty line.
  const std::vector<Row> rows = {
      {"", true, true},         {"\x1a", true, true},     {"\x1a" "abc", true, true},
      {"a", false, true},       {"a\r\n", false, true},   {"\r\n", false, true},
      {"a\r\nb", false, false}, {"a\r\n\x1a", false, true}, {"a\nb", false, false},
  };
  for (const Row& row : rows) {
    TextFile f;
    Open(f, row.bytes);
    // Asking looks ahead without taking anything, since the Read that follows must still start at
    // the first byte.
    EXPECT_EQ(rtl::Eof(f), row.atStart) << testing::PrintToString(row.bytes);
    String s;
    rtl::Read(f, s);
    rtl::ReadLn(f);
    EXPECT_EQ(rtl::Eof(f), row.afterOneLine) << testing::PrintToString(row.bytes);
    EXPECT_EQ(rtl::InOutRes, 0);
    rtl::Close(f);
  }
}

// ---- writing ----

TEST_F(TextFileTest, WritesStringsAndNumbersAsTheyAreWithCrLfEnds) {
  TextFile f;
  rtl::Assign(f, Name("out.dat"));
  rtl::Rewrite(f);
  rtl::Write(f, " lead and trail ");
  rtl::WriteLn(f);
  rtl::Write(f, rtl::BString<10>("bounded"));
  rtl::WriteLn(f);
  // INT32_MIN is the edge case, because its magnitude 2147483648 does not fit an int32 and the
  // digits cannot come from simply negating the value.
  for (std::int32_t v : {0, 7, -5, 255, INT32_MAX, INT32_MIN}) {
    rtl::WriteLongint(f, v);
    rtl::WriteLn(f);
  }
  // No blank is put between two numbers, so 12 and -3 run together as "12-3".
  rtl::WriteLongint(f, 12);
  rtl::WriteLongint(f, -3);
  rtl::WriteLn(f);
  rtl::Close(f);
  EXPECT_EQ(rtl::InOutRes, 0);
  EXPECT_EQ(Contents("out.dat"),
            " lead and trail \r\nbounded\r\n0\r\n7\r\n-5\r\n255\r\n2147483647\r\n-2147483648\r\n"
            "12-3\r\n");
}

TEST_F(TextFileTest, RewriteEmptiesAnExistingFileAndNothingFollowsTheLastLine) {
  // Much longer than the new content, so that old bytes left behind by a missing truncation would
  // show.
  Plant("out.dat", std::string(1000, 'o'));
  TextFile f;
  // The case differs from the planted name on purpose: the existing file has to be found and
  // emptied, not joined by a second one.
  rtl::Assign(f, Name("OUT.DAT"));
  rtl::Rewrite(f);
  rtl::Write(f, "x");
  rtl::WriteLn(f);
  rtl::Close(f);
  EXPECT_EQ(rtl::InOutRes, 0);
  EXPECT_EQ(Contents("out.dat"), "x\r\n");
  EXPECT_EQ(Entries(), std::vector<std::string>{"out.dat"}) << "no second file in another case";
}

TEST_F(TextFileTest, OutputReachesTheDiskInBlocksOf128AndTheRestAtTheClose) {
  TextFile f;
  rtl::Assign(f, Name("out.dat"));
  rtl::Rewrite(f);
  // One byte short of a block, so nothing is on disk yet; the single "b" below completes the block
  // and is written out within that call.
  rtl::Write(f, std::string(127, 'a'));
  EXPECT_EQ(Contents("out.dat").size(), 0u);
  rtl::Write(f, "b");
  EXPECT_EQ(Contents("out.dat").size(), 128u);
  // 300 bytes are two blocks of 128 and 44 left over, so the file grows from 128 to 384 and the 44
  // wait for Close.
  rtl::Write(f, std::string(300, 'c'));
  EXPECT_EQ(Contents("out.dat").size(), 384u);
  rtl::Close(f);
  EXPECT_EQ(Contents("out.dat"), std::string(127, 'a') + "b" + std::string(300, 'c'));
  EXPECT_EQ(rtl::InOutRes, 0);
}

TEST_F(TextFileTest, AFullDiskThroughTheFaultSeam) {
  TextFile f;
  rtl::Assign(f, Name("out.dat"));
  rtl::Rewrite(f);
  // The first 200 bytes write one block and leave 72 waiting. The next 100 complete the second
  // block after 56 bytes, and that write fails, so the error belongs to the second Write call and
  // not to Close.
  sys::InjectFault(sys::Op::Write, 2, testsupport::errors::kDiskFull);  // the second block
  rtl::Write(f, std::string(200, 'a'));
  EXPECT_EQ(rtl::InOutRes, 0);
  rtl::Write(f, std::string(100, 'b'));
  EXPECT_EQ(rtl::InOutRes, dos::kDiskWriteError.value);
  EXPECT_TRUE(sys::FaultFired());
  rtl::InOutRes = 0;
  rtl::Close(f);
}

TEST_F(TextFileTest, ReadFaultGives161) {
  TextFile f;
  Open(f, "abc\r\n");
  // Set after the open, so the fault meets the system read that Read makes to fill its buffer. The
  // test relies on Reset not having fetched the bytes already.
  sys::InjectFault(sys::Op::Read, 1, testsupport::errors::kDeviceFault);
  String s;
  rtl::Read(f, s);
  EXPECT_EQ(rtl::InOutRes, dos::kDeviceReadFault.value);
  EXPECT_TRUE(sys::FaultFired());
  rtl::InOutRes = 0;
  rtl::Close(f);
}

TEST_F(TextFileTest, ReadBackWhatWasWritten) {
  TextFile f;
  rtl::Assign(f, Name("round.dat"));
  rtl::Rewrite(f);
  rtl::Write(f, "C:\\LORD");
  rtl::WriteLn(f);
  rtl::WriteLongint(f, -1234567);
  rtl::WriteLn(f);
  rtl::Close(f);
  // Close keeps the assigned name, so the file can be opened again, now for reading, without
  // another Assign.
  rtl::Reset(f);
  String s;
  rtl::Read(f, s);
  rtl::ReadLn(f);
  const std::int32_t n = rtl::ReadLongint(f);
  rtl::ReadLn(f);
  EXPECT_EQ(s.view(), "C:\\LORD");
  EXPECT_EQ(n, -1234567);
  EXPECT_TRUE(rtl::Eof(f));
  rtl::Close(f);
  EXPECT_EQ(rtl::InOutRes, 0);
}

// ---- the file's state and the pending error ----

TEST_F(TextFileTest, OpeningCodes) {
  std::filesystem::create_directory(Path("sub"));
  Plant("ro", "keep");
  MakeReadOnly("ro");
  struct Row {
    const char* name;
    bool write;
    int code;
  };
  // As the rows show, 2 is a missing file, 3 a missing directory, and 5 a refused access: a
  // directory opened as a file, or a write to a read-only one.
  const Row rows[] = {
      {"missing", false, 2}, {"nodir/x", false, 3}, {"sub", false, 5}, {"ro", false, 0},
      {"ro", true, 5},       {"sub", true, 5},      {"nodir/x", true, 3},
  };
  for (const Row& row : rows) {
    TextFile f;
    rtl::Assign(f, Name(row.name));
    if (row.write) {
      rtl::Rewrite(f);
    } else {
      rtl::Reset(f);
    }
    EXPECT_EQ(rtl::InOutRes, row.code) << row.name << (row.write ? " rewrite" : " reset");
    // A failed open must leave the mode Closed. The Close below depends on it, since closing a
    // file that is not open is an error of its own.
    EXPECT_EQ(f.mode == rtl::TextMode::Closed, row.code != 0);
    rtl::InOutRes = 0;
    if (f.mode != rtl::TextMode::Closed) rtl::Close(f);
  }
  // The refused Rewrite must not have emptied the file on its way to the error.
  EXPECT_EQ(Contents("ro"), "keep");
}

TEST_F(TextFileTest, NotAssignedNotOpenWrongDirection) {
  using FileOp = void (*)(TextFile&);
  // The code is cleared first because the operation would do nothing with an error pending.
  // IOResult then hands back the new code and clears it for the next call.
  auto codeOf = [](TextFile& f, FileOp op) {
    rtl::InOutRes = 0;
    op(f);
    return dos::DosCode{rtl::IOResult()};
  };
  const FileOp read = [](TextFile& f) {
    String s;
    rtl::Read(f, s);
  };
  const FileOp readLn = [](TextFile& f) { rtl::ReadLn(f); };
  const FileOp number = [](TextFile& f) { rtl::ReadLongint(f); };
  // Eof answers true when it fails, so a loop that reads until the end of the file stops instead
  // of running on.
  const FileOp eof = [](TextFile& f) { EXPECT_TRUE(rtl::Eof(f)); };
  const FileOp write = [](TextFile& f) { rtl::Write(f, "x"); };
  const FileOp writeNumber = [](TextFile& f) { rtl::WriteLongint(f, 1); };
  const FileOp writeLn = [](TextFile& f) { rtl::WriteLn(f); };
  const FileOp close = [](TextFile& f) { rtl::Close(f); };
  const FileOp reset = [](TextFile& f) { rtl::Reset(f); };
  const FileOp rewrite = [](TextFile& f) { rtl::Rewrite(f); };

  TextFile never;
  for (auto op : {read, readLn, number, eof, write, writeNumber, writeLn, close, reset, rewrite}) {
    EXPECT_EQ(codeOf(never, op), dos::kFileNotAssigned);
  }
  TextFile closed;
  rtl::Assign(closed, Name("closed"));
  // Reset and Rewrite are left out here: the file has a name now, and they would open it.
  for (auto op : {read, readLn, number, eof, write, writeNumber, writeLn, close}) {
    EXPECT_EQ(codeOf(closed, op), dos::kFileNotOpen);
  }
  TextFile out;
  rtl::Assign(out, Name("out"));
  rtl::Rewrite(out);
  for (auto op : {read, readLn, number, eof}) {
    EXPECT_EQ(codeOf(out, op), dos::kFileNotOpenForInput);
  }
  TextFile in;
  Plant("in", "abc");
  rtl::Assign(in, Name("in"));
  rtl::Reset(in);
  for (auto op : {write, writeNumber, writeLn}) {
    EXPECT_EQ(codeOf(in, op), dos::kFileNotOpenForOutput);
  }
  rtl::InOutRes = 0;
  // Both closes succeed, which shows that the refused operations left the files open.
  rtl::Close(out);
  rtl::Close(in);
  EXPECT_EQ(rtl::InOutRes, 0);
}

TEST_F(TextFileTest, NothingHappensWhileAnErrorIsPending) {
  TextFile f;
  Open(f, "12 34\r\nabc\r\n");
  rtl::InOutRes = 106;  // the statement has already failed
  EXPECT_EQ(rtl::ReadLongint(f), 0);
  rtl::ReadLn(f);
  // The old text shows that Read empties its field even when it does nothing else, so a caller
  // does not go on with a stale value.
  String s("old");
  rtl::Read(f, s);
  EXPECT_TRUE(s.empty());
  rtl::Close(f);  // does nothing either
  EXPECT_EQ(rtl::InOutRes, 106);
  rtl::InOutRes = 0;
  EXPECT_EQ(f.mode, rtl::TextMode::Input);
  // 12 is still the next number, so the skipped calls above did not move the position.
  EXPECT_EQ(rtl::ReadLongint(f), 12);  // nothing was taken meanwhile
  rtl::Close(f);

  TextFile w;
  rtl::Assign(w, Name("w"));
  rtl::Rewrite(w);
  rtl::InOutRes = 5;
  // The text is dropped and not kept in the buffer; otherwise the Close below, which runs with the
  // error cleared, would write it.
  rtl::Write(w, "lost");
  rtl::InOutRes = 0;
  rtl::Close(w);
  EXPECT_EQ(Contents("w"), "");
}

TEST_F(TextFileTest, TheFirstErrorOfAStatementIsTheOneReported) {
  TextFile f;
  Open(f, "gold\r\n");
  rtl::ReadLongint(f);   // 106
  rtl::Write(f, "x");    // would be 105
  EXPECT_EQ(rtl::InOutRes, dos::kInvalidNumericFormat.value);
  try {
    // IOCheck clears the pending code as it throws, which lets the Close at the end do its work.
    rtl::IOCheck();
    ADD_FAILURE() << "no run-time error";
  } catch (const rtl::RunError& e) {
    EXPECT_EQ(e.code(), 106);
  }
  rtl::Close(f);
}

TEST_F(TextFileTest, ResetOfAnOpenFileStartsAgain) {
  TextFile f;
  Open(f, "first\r\nsecond\r\n");
  rtl::ReadLn(f);
  // Reset without a Close has to drop the bytes already buffered as well as go back to the start;
  // with the old buffer the next read would give "second".
  rtl::Reset(f);
  String s;
  rtl::Read(f, s);
  EXPECT_EQ(s.view(), "first");
  rtl::Close(f);
  EXPECT_EQ(rtl::InOutRes, 0);
}

// Files read at the same time keep their own bytes, one after the other
// freed and taken again included: only one of them has the static read-ahead.
TEST_F(TextFileTest, FilesReadAtOnceEachGiveTheirOwnLines) {
  // Twelve bytes of short lines and then a full read-ahead's worth of letters, so neither file
  // fits into a single system read and both must refill while the other is in use.
  const std::string a = Repeated("a1\r\n", 3) + std::string(rtl::kReadAheadSize, 'A');
  const std::string b = Repeated("b2\r\n", 3) + std::string(rtl::kReadAheadSize, 'B');
  for (int round = 0; round < 2; ++round) {
    // Held by pointer so that the first file can be destroyed while the second still exists.
    auto first = std::make_unique<TextFile>();
    auto second = std::make_unique<TextFile>();
    Plant("a", a);
    Plant("b", b);
    rtl::Assign(*first, Name("a"));
    rtl::Assign(*second, Name("b"));
    rtl::Reset(*first);
    rtl::Reset(*second);
    // The reads alternate line by line. If the files shared a read-ahead, one file's fill would
    // overwrite the other's and the letters would mix. The fourth line is the long one, cut to
    // 255.
    for (int line = 0; line < 4; ++line) {
      String fromFirst;
      String fromSecond;
      rtl::Read(*first, fromFirst);
      rtl::Read(*second, fromSecond);
      rtl::ReadLn(*first);
      rtl::ReadLn(*second);
      EXPECT_EQ(fromFirst.view(), line < 3 ? "a1" : std::string(255, 'A')) << round << line;
      EXPECT_EQ(fromSecond.view(), line < 3 ? "b2" : std::string(255, 'B')) << round << line;
    }
    rtl::Close(*first);
    rtl::Close(*second);
    EXPECT_EQ(rtl::InOutRes, 0);
    // The first file's read-ahead given back while the second's stays: the
    // next round's first file takes it again.
    first.reset();
  }
}

// ---- cost: linear time, the 128-byte buffer and nothing more ----

TEST_F(TextFileTest, ATenMegabyteFirstLineAndAMillionEmptyLines) {
  const std::size_t big = 10u << 20;
  std::string bytes(big, 'B');
  bytes += "\r\n";
  for (int i = 0; i < 1000000; ++i) bytes += "\r\n";
  bytes += "42\r\n";
  Plant("huge", bytes);
  TextFile f;
  rtl::Assign(f, Name("huge"));
  sys::ClearFaults();
  const auto start = std::chrono::steady_clock::now();
  rtl::Reset(f);
  rtl::BString<50> name;
  rtl::Read(f, name);
  rtl::ReadLn(f);
  const std::int32_t n = rtl::ReadLongint(f);
  rtl::ReadLn(f);
  const bool atEnd = rtl::Eof(f);
  rtl::Close(f);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(name.view(), std::string(50, 'B'));
  EXPECT_EQ(n, 42);
  EXPECT_TRUE(atEnd);
  EXPECT_EQ(rtl::InOutRes, 0);
  // Every byte came through once, in system reads of 64 KB.
  EXPECT_LE(sys::CallCount(sys::Op::Read), static_cast<long>(bytes.size() / rtl::kReadAheadSize + 3));
  // Only a guard against a read that never ends: the count of reads above
  // is what shows every byte came through once.
  EXPECT_LT(elapsed, std::chrono::milliseconds(testsupport::kGuardMs));
}

// ---- what a failure names ----

// A word that is no number names the file, the line it stands on (line ends
// passed by ReadLn and by the number's own skip alike, whatever their kind,
// across the buffer's edge) and the word.
TEST_F(TextFileTest, AWordThatIsNoNumberNamesItsLineAndItself) {
  struct Row {
    std::string bytes;
    int textLines;  // read as text before the number
    std::uint32_t line;
    std::string word;
    std::string reason;
  };
  const std::string longLine(300, 'a');
  const std::vector<Row> rows = {
      {"12x", 0, 1, "12x", "is not a number"},
      {"A\r\nB\r\n7\r\n12x\r\n", 3, 4, "12x", "is not a number"},
      {"A\rB\r7\r12x\r", 3, 4, "12x", "is not a number"},
      {"A\nB\n7\n12x\n", 3, 4, "12x", "is not a number"},
      {"A\r\n\r\n\n\r\n\rgold 5\r\n", 1, 6, "gold", "is not a number"},  // CR LF, LF, CR LF, CR
      {"A\r\n  \t\r\n1.5\r\n", 1, 3, "1.5", "is not a number"},
      {longLine + "\r\n" + longLine + "\r\n\r\nabc\r\n", 2, 4, "abc", "is not a number"},
      {"2147483648\r\n", 0, 1, "2147483648", "is out of the 32-bit range"},
      {"-$100000000\r\n", 0, 1, "-$100000000", "is out of the 32-bit range"},
      {"-\r\n", 0, 1, "-", "is not a number"},
      {"$\r\n", 0, 1, "$", "is not a number"},
      {std::string(40, 'z'), 0, 1, std::string(32, 'z'), "is not a number"},  // the word read
      // Line ends counted eight bytes at a time and across system reads
      // (a CR LF split at the 64 KB boundary).
      {"A\r\n" + Repeated("\r\n", 40000) + "x1\r\n", 1, 40002, "x1", "is not a number"},
      {"A\r\n" + Repeated("\n\r", 30000) + "x1\r\n", 1, 30003, "x1", "is not a number"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.bytes));
    TextFile f;
    Open(f, row.bytes);
    for (int i = 0; i < row.textLines; ++i) {
      String text;
      rtl::Read(f, text);
      rtl::ReadLn(f);
    }
    rtl::ReadLongint(f);
    // With the error pending this does nothing, so the line and word recorded by the failed number
    // must still be the ones reported.
    rtl::ReadLn(f);
    try {
      rtl::IOCheck();
      ADD_FAILURE() << "no run-time error";
    } catch (const rtl::RunError& e) {
      EXPECT_EQ(e.code(), 106);
      EXPECT_EQ(e.cause().file.view(), Path("fixture"));
      EXPECT_EQ(e.cause().line, row.line);
      EXPECT_EQ(e.cause().value.view(), row.word);
      EXPECT_EQ(std::string(e.cause().reason), row.reason);
    }
    rtl::Close(f);
  }
}

// Any other failure of a text file names the file alone.
TEST_F(TextFileTest, AFailedOpenReadOrWriteNamesTheFile) {
  struct Row {
    const char* name;
    // Each function leaves its error pending, and the loop below collects it through IOCheck.
    void (*fail)(TextFile& f, const String& name);
    int code;
  };
  const Row rows[] = {
      {"open_of_a_missing_file",
       [](TextFile& f, const String& name) {
         rtl::Assign(f, name);
         rtl::Reset(f);
       },
       2},
      {"read_of_a_file_open_for_output",
       [](TextFile& f, const String& name) {
         rtl::Assign(f, name);
         rtl::Rewrite(f);
         rtl::ReadLongint(f);
       },
       104},
      {"write_that_fails",
       [](TextFile& f, const String& name) {
         rtl::Assign(f, name);
         rtl::Rewrite(f);
         sys::InjectFault(sys::Op::Write, 1, testsupport::errors::kDiskFull);
         // Exactly one full buffer, so the system write happens inside this call; one byte less
         // would wait for Close and no error would be pending yet.
         rtl::Write(f, std::string(rtl::kTextBufferSize, 'x'));
       },
       101},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TextFile f;
    row.fail(f, Name("a.dat"));
    try {
      rtl::IOCheck();
      ADD_FAILURE() << "no run-time error";
    } catch (const rtl::RunError& e) {
      EXPECT_EQ(e.code(), row.code);
      EXPECT_EQ(e.cause().file.view(), Path("a.dat"));
      EXPECT_EQ(e.cause().line, 0u);
      EXPECT_TRUE(e.cause().value.empty());
    }
    sys::ClearFaults();
    rtl::IOResult();
    rtl::Close(f);
    // Throws away the code that Close leaves when the file was not opened at all, as in the first
    // row, so that the next row starts without a pending error.
    rtl::IOResult();
    std::remove(Path("a.dat").c_str());
  }
}

}  // namespace
