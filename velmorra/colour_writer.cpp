/*
 * Writes coded text by letting KDC act on the codes, then writing whatever KDC hands back, which
 * is empty when it has already written the text itself.
 */
#include "velmorra/colour_writer.h"

#include "rtl/console/crt.h"
#include "rtl/runerror.h"
#include "velmorra/colour_codes.h"

namespace velmorra {

bool UseLordColors = false;

namespace {

constexpr std::uint8_t kPauseColumn = 33;

void WriteCoded(const rtl::String& s, bool lineEnd) {
  const rtl::String rest = KDC(s);
  rtl::crt::WriteText(rest.view());
  if (lineEnd) rtl::crt::WriteLineEnd();
  // The flush comes before the check, so an error that only shows when the output is flushed is
  // still caught in this call.
  rtl::crt::Flush();
  rtl::IOCheck();
}

}  // namespace

void Cwrite(rtl::String s) { WriteCoded(s, false); }

void Cwriteln(rtl::String s) { WriteCoded(s, true); }

void Blank(std::uint8_t i) {
  for (std::uint8_t n = 0; n < i; ++n) {
    rtl::crt::WriteText({});
    rtl::crt::WriteLineEnd();
    rtl::IOCheck();
  }
  rtl::crt::Flush();
  rtl::IOCheck();
}

void CwGotoXY(std::uint8_t x, std::uint8_t y) { rtl::crt::GotoXY(x, y); }

void WaitC() {
  CwGotoXY(kPauseColumn, rtl::crt::WhereY());
  Cwrite("~C03[ ~C0BPAUSE ~C03]");
  rtl::crt::ReadKey();
}

}  // namespace velmorra
