// The terminal's report of its cursor (ESC [ row ; column R), picked out
// of the bytes that come in while the start-up waits for it. The user may
// type meanwhile, cursor keys and all: every byte that is no part of the
// report is a key, kept in the order it came.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace rtl::console {

// Whether a report of the cursor on that row is one: the start-up's
// question puts the cursor on row 2, and ESC [ 1 ; m R is a key, xterm's
// F3 with modifiers.
inline bool IsCursorReportRow(int row) { return row >= 2; }

class CursorReportScanner {
 public:
  // Takes the next byte; true once it completes the report. What ends
  // like one on row 1 is a key, kept as the others.
  bool Feed(unsigned char byte);
  // The report's column, once it is complete.
  int Column() const { return column_; }
  // The keys so far, then a report begun and not complete: its rest may
  // still come, to the key reader, which knows a report for no key.
  std::size_t KeptCount() const { return keptCount_; }
  const unsigned char* Kept() const { return kept_.data(); }
  void KeepUnfinishedReport();
  // No more keys fit: the wait for the report ends.
  bool Full() const { return keptCount_ == kept_.size(); }

 private:
  // How far a report has come: ESC, ESC [, row digits, the semicolon,
  // column digits.
  enum class Part : std::uint8_t { None, Esc, Bracket, Row, Semicolon, Column };
  bool Continues(unsigned char byte) const;
  void Keep(unsigned char byte);

  Part part_ = Part::None;
  std::array<unsigned char, 16> report_{};  // the report so far
  std::size_t reportCount_ = 0;
  int row_ = 0;
  int column_ = 0;
  std::array<unsigned char, 256> kept_{};
  std::size_t keptCount_ = 0;
};

}  // namespace rtl::console
