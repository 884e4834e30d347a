/*
 * Builds a one-line error message in a fixed buffer and writes it to standard error. PartsOf
 * gathers the pieces from a cause, FormatDiagnostic passes them through a LineBuilder, and
 * WriteDiagnostic sends the result to handle 2. LineBuilder drops what exceeds the buffer, and End
 * must come last because it makes room for the line end.
 */
#include "rtl/diagnostic.h"

#include <cstdio>

#include "rtl/diagnostic_system.h"
#include "rtl/stdout_text.h"

namespace rtl {
namespace {

struct Meaning {
  int code;
  std::string_view words;
};

// The DOS run-time's own words for its error numbers.
constexpr Meaning kMeanings[] = {
    {2, "file not found"},
    {3, "path not found"},
    {4, "too many open files"},
    {5, "access denied"},
    {6, "invalid file handle"},
    {101, "disk write error: the disk or the quota is full"},
    {102, "file not assigned"},
    {103, "file not open"},
    {104, "file not open for input"},
    {105, "file not open for output"},
    {106, "invalid numeric format"},
    {150, "disk is write-protected: a read-only file system"},
    {151, "unknown unit"},
    {152, "drive not ready"},
    {153, "unknown command"},
    {154, "CRC error in data"},
    {155, "bad drive request structure length"},
    {156, "disk seek error"},
    {157, "unknown media type"},
    {158, "sector not found"},
    {159, "printer out of paper"},
    {160, "device write fault: an I/O error while writing"},
    {161, "device read fault: an I/O error while reading"},
    {162, "hardware failure"},
    {200, "division by zero"},
    {202, "stack overflow"},
    {217, "unexpected failure"},
};

// Appends what fits; a line cut short still ends with the line end.
class LineBuilder {
 public:
  explicit LineBuilder(DiagnosticLine& line) : line_(line) { line_.length = 0; }

  void Add(std::string_view text) {
    for (const char c : text) Put(c);
  }
  // A byte that is not printable ASCII is written as \xHH.
  void AddEscaped(std::string_view bytes) {
    for (const char c : bytes) {
      // Without the unsigned step, a signed char holding 0xE9 would widen to FFFFFFE9 and come
      // out, cut to the buffer, as \xFF.
      const auto byte = static_cast<unsigned char>(c);
      if (byte >= 0x20 && byte < 0x7F) {
        Put(c);
      } else {
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02X", byte);
        Add(hex);
      }
    }
  }
  void AddNumber(unsigned long n) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%lu", n);
    Add(digits);
  }
  void End() {
    // A full buffer gives up its last bytes here: with a two-byte line end, length falls back to
    // two below the size and the loop fills it exactly.
    const std::size_t room = sizeof line_.text - kErrorLineEnd.size();
    if (line_.length > room) line_.length = room;
    for (const char c : kErrorLineEnd) line_.text[line_.length++] = c;
  }

 private:
  void Put(char c) {
    if (line_.length < sizeof line_.text) line_.text[line_.length++] = c;
  }
  DiagnosticLine& line_;
};

}  // namespace

std::string_view MeaningOf(int code) {
  for (const Meaning& m : kMeanings) {
    if (m.code == code) return m.words;
  }
  // An unlisted code, such as 201, gets these general words; FormatDiagnostic still adds its
  // number.
  return "run-time error";
}

DiagnosticParts PartsOf(const ErrorCause& cause, int code) {
  DiagnosticParts parts;
  // The parts only view the cause's text, so the cause must outlive them.
  parts.file = cause.file.view();
  parts.line = cause.line;
  parts.value = cause.value.view();
  // A null reason leaves the part empty, which makes FormatDiagnostic fall back on the meaning of
  // the code.
  if (cause.reason != nullptr) parts.reason = cause.reason;
  parts.code = code;
  return parts;
}

DiagnosticLine FormatDiagnostic(std::string_view program, const DiagnosticParts& parts) {
  DiagnosticLine line;
  LineBuilder out(line);
  out.Add(program);
  out.Add(": ");
  if (!parts.file.empty()) {
    out.AddEscaped(parts.file);
    if (parts.line != 0) {
      out.Add(":");
      out.AddNumber(parts.line);
    }
    out.Add(": ");
  }
  if (!parts.value.empty()) {
    out.Add("\"");
    out.AddEscaped(parts.value);
    out.Add("\" ");
  }
  out.Add(parts.reason.empty() ? MeaningOf(parts.code) : parts.reason);
  if (parts.code != 0) {
    out.Add(" (run-time error ");
    out.AddNumber(static_cast<unsigned long>(parts.code));
    out.Add(")");
  }
  out.End();
  return line;
}

void WriteDiagnostic(const DiagnosticLine& line) { WriteOutput(2, line.text, line.length); }

void WriteDiagnostic(std::string_view program, const DiagnosticParts& parts) {
  WriteDiagnostic(FormatDiagnostic(program, parts));
}

void WriteErrorLine(std::string_view text) {
  DiagnosticLine line;
  LineBuilder out(line);
  out.Add(text);
  out.End();
  WriteDiagnostic(line);
}

}  // namespace rtl
