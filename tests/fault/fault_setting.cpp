/*
 * Converts fault settings and the one-line call report between text and structs. Both setting
 * parsers share one reader and differ only in the lookup that turns the last field into a number.
 * Formatting and parsing of the report both take operation names from rtl::sys::OpName, so the two
 * directions agree. The public Parse functions fill a local struct and copy it out only on
 * success, so a false return leaves the caller's value as it was.
 */
#include "tests/fault/fault_setting.h"

#include <charconv>
#include <cstdlib>

namespace faulttool {
namespace {

bool ParseLong(std::string_view text, long& out) {
  const char* end = text.data() + text.size();
  const auto [stop, ec] = std::from_chars(text.data(), end, out);
  // from_chars stops quietly at the first non-digit, so "3x" would pass as 3 without the test
  // against end.
  return ec == std::errc() && stop == end;
}

}  // namespace

bool OpByName(std::string_view name, rtl::sys::Op& op) {
  for (std::size_t i = 0; i < kOps; ++i) {
    const auto candidate = static_cast<rtl::sys::Op>(i);
    if (name == rtl::sys::OpName(candidate)) {
      op = candidate;
      return true;
    }
  }
  return false;
}

namespace {

// "op:k:WHAT", WHAT given to `value` for its number (0: unknown).
bool ParseOpSetting(std::string_view text, int (*value)(std::string_view), FaultSetting& out) {
  const auto first = text.find(':');
  // For "write:3:ENOSPC" first is 5 and second is 7, so k is the one character at 6.
  const auto second = first == std::string_view::npos ? first : text.find(':', first + 1);
  if (second == std::string_view::npos) return false;
  FaultSetting setting;
  if (!OpByName(text.substr(0, first), setting.op)) return false;
  if (!ParseLong(text.substr(first + 1, second - first - 1), setting.k) || setting.k < 1) {
    return false;
  }
  setting.err = value(text.substr(second + 1));
  if (setting.err == 0) return false;
  out = setting;
  return true;
}

}  // namespace

bool ParseFaultSetting(std::string_view text, FaultSetting& out) {
  return ParseOpSetting(text, ErrorByName, out);
}

bool ParseSignalSetting(std::string_view text, FaultSetting& out) {
  return ParseOpSetting(text, SignalByName, out);
}

std::string FormatFaultSetting(const FaultSetting& setting) {
  return std::string(rtl::sys::OpName(setting.op)) + ":" + std::to_string(setting.k) + ":" +
         ErrorName(setting.err);
}

std::string FormatCallReport(const CallReport& report) {
  std::string line(kReportPrefix);
  line += report.fired ? " fired=1" : " fired=0";
  for (std::size_t i = 0; i < kOps; ++i) {
    line += ' ';
    line += rtl::sys::OpName(static_cast<rtl::sys::Op>(i));
    line += '=';
    line += std::to_string(report.calls[i]);
  }
  line += '\n';
  return line;
}

bool ParseCallReport(std::string_view text, CallReport& out) {
  // The last prefix in the text wins, so earlier output that contains it does no harm.
  const auto start = text.rfind(kReportPrefix);
  if (start == std::string_view::npos) return false;
  std::string_view rest = text.substr(start + kReportPrefix.size());
  rest = rest.substr(0, rest.find('\n'));
  // Windows' text streams end the line with CR LF.
  if (!rest.empty() && rest.back() == '\r') rest.remove_suffix(1);
  CallReport report;
  bool sawFired = false;
  while (!rest.empty()) {
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    const std::string_view item = rest.substr(0, rest.find(' '));
    rest.remove_prefix(item.size());
    // Trailing spaces leave an empty item, which is not an error.
    if (item.empty()) continue;
    const auto eq = item.find('=');
    long value = 0;
    if (eq == std::string_view::npos || !ParseLong(item.substr(eq + 1), value)) return false;
    const std::string_view key = item.substr(0, eq);
    rtl::sys::Op op{};
    if (key == "fired") {
      report.fired = value != 0;
      sawFired = true;
    } else if (OpByName(key, op)) {
      // Operations the line does not name keep a count of 0.
      report.calls[static_cast<std::size_t>(op)] = value;
    } else {
      return false;
    }
  }
  // A bare prefix must not pass for a run without calls.
  if (!sawFired) return false;
  out = report;
  return true;
}

}  // namespace faulttool
