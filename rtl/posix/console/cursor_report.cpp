/*
 * Sorts incoming bytes, one at a time, into a cursor report or keys. Feed asks Continues whether
 * the byte fits the state in part_; bytes that fit collect in report_. When one does not, the held
 * bytes move to kept_ ahead of it, which preserves typing order.
 */
#include "rtl/posix/console/cursor_report.h"

namespace rtl::console {
namespace {

constexpr unsigned char kEscByte = 0x1B;
// Past any terminal's size: a longer run of digits stops counting here.
constexpr int kLargeNumber = 100000;

bool IsDigit(unsigned char byte) { return byte >= '0' && byte <= '9'; }

void AddDigit(int& number, unsigned char digit) {
  // Checked before multiplying, so the value peaks at 999999 (99999 * 10 + 9) and cannot overflow.
  if (number < kLargeNumber) number = number * 10 + (digit - '0');
}

}  // namespace

void CursorReportScanner::Keep(unsigned char byte) {
  if (keptCount_ < kept_.size()) kept_[keptCount_++] = byte;
}

bool CursorReportScanner::Continues(unsigned char byte) const {
  if (reportCount_ == report_.size()) return false;  // too long for a report
  switch (part_) {
    case Part::None: return byte == kEscByte;
    case Part::Esc: return byte == '[';
    case Part::Bracket:
    case Part::Semicolon: return IsDigit(byte);
    case Part::Row: return IsDigit(byte) || byte == ';';
    case Part::Column: return IsDigit(byte) || byte == 'R';
  }
  return false;
}

void CursorReportScanner::KeepUnfinishedReport() {
  for (std::size_t i = 0; i < reportCount_; ++i) Keep(report_[i]);
  reportCount_ = 0;
  part_ = Part::None;
}

bool CursorReportScanner::Feed(unsigned char byte) {
  if (!Continues(byte)) {
    if (part_ == Part::None) {
      Keep(byte);
      return false;
    }
    // What looked like a report was keys; the byte starts afresh.
    KeepUnfinishedReport();
    // Recurses once at most: part_ is now None, where a byte is either kept or, as ESC, begins a
    // report.
    return Feed(byte);
  }
  // Continues refuses a full report_, so the index stays in range.
  report_[reportCount_++] = byte;
  switch (part_) {
    case Part::None: part_ = Part::Esc; break;
    case Part::Esc: part_ = Part::Bracket; break;
    case Part::Bracket:
      part_ = Part::Row;
      row_ = 0;
      AddDigit(row_, byte);
      break;
    case Part::Row:
      if (byte == ';') {
        part_ = Part::Semicolon;
        column_ = 0;
      } else {
        AddDigit(row_, byte);
      }
      break;
    case Part::Semicolon:
    case Part::Column:
      if (byte == 'R') {
        if (!IsCursorReportRow(row_)) {
          // The R is already in report_, so ESC [ 1 ; 5 R is kept whole, six bytes.
          KeepUnfinishedReport();
          return false;
        }
        reportCount_ = 0;
        part_ = Part::None;
        return true;
      }
      part_ = Part::Column;
      AddDigit(column_, byte);
      break;
  }
  return false;
}

}  // namespace rtl::console
