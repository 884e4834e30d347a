#include "rtl/runerror.h"

#include <cstdio>
#include <string_view>

namespace rtl {

int InOutRes = 0;

namespace {

// The cause of the pending error; it counts only while InOutRes still holds
// the code it came with (a test or a fuzzer may clear InOutRes by hand).
ErrorCause pendingCause;
int pendingCauseCode = 0;

ErrorCause TakePendingCause(int code) {
  ErrorCause cause = pendingCauseCode == code ? pendingCause : ErrorCause{};
  pendingCause = {};
  pendingCauseCode = 0;
  return cause;
}

}  // namespace

std::uint32_t PlaceOf(const std::source_location& where) {
  // The file's own name (not the build's directory), the line and column, so the code
  // does not change with where the tree was built.
  std::string_view file = where.file_name();
  if (auto slash = file.find_last_of('/'); slash != std::string_view::npos) {
    file.remove_prefix(slash + 1);
  }
  std::uint32_t hash = 2166136261u;  // FNV-1a
  auto mix = [&hash](unsigned char byte) {
    hash ^= byte;
    hash *= 16777619u;
  };
  for (char c : file) mix(static_cast<unsigned char>(c));
  for (std::uint32_t number : {where.line(), where.column()}) {
    for (int i = 0; i < 4; ++i, number >>= 8) mix(static_cast<unsigned char>(number & 0xFF));
  }
  return hash;
}

void RaiseRunError(int code, std::source_location where) {
  throw RunError(code, PlaceOf(where));
}

void RaiseRunError(dos::DosCode code, std::source_location where) {
  throw RunError(code.value, PlaceOf(where));
}

void RaiseRunError(dos::DosCode code, const ErrorCause& cause, std::source_location where) {
  throw RunError(code.value, PlaceOf(where), cause);
}

void Halt(int code) { throw ProgramExit(code); }

void Halt(int code, const ErrorCause& cause) { throw ProgramExit(code, cause); }

void IOCheck(std::source_location where) {
  if (InOutRes == 0) return;
  const int code = InOutRes;
  InOutRes = 0;
  throw RunError(code, PlaceOf(where), TakePendingCause(code));
}

int IOResult() {
  const int code = InOutRes;
  InOutRes = 0;
  TakePendingCause(code);
  return code;
}

void SetInOutRes(dos::DosCode code) {
  static const ErrorCause noCause;
  SetInOutRes(code, noCause);
}

void SetInOutRes(dos::DosCode code, const ErrorCause& cause) {
  if (InOutRes != 0) return;
  InOutRes = code.value;
  if (code.failed()) {
    pendingCause = cause;
    pendingCauseCode = code.value;
  }
}

RunErrorLine FormatRunError(int code, std::uint32_t place, std::string_view lineEnd) {
  RunErrorLine line{};
  line.length = std::snprintf(line.text, sizeof line.text, "Runtime error %03d at %04X:%04X.%.*s",
                              code, static_cast<unsigned>(place >> 16),
                              static_cast<unsigned>(place & 0xFFFF),
                              static_cast<int>(lineEnd.size()), lineEnd.data());
  return line;
}

}  // namespace rtl
