// The Windows error codes korvconv-fault's settings name; Windows raises no
// signals at a call.
#include <windows.h>

#include "tests/fault/fault_setting.h"

namespace faulttool {
namespace {

// Translates in both directions between the spelled names of a fixed set of Windows error codes
// and their numbers, by searching one constant table from its start. The lookups change no state,
// so they can be called in any order. An unlisted number gives "?" and any signal name gives 0.
struct Named {
  const char* name;
  DWORD value;
};

constexpr Named kErrors[] = {
    {"ERROR_FILE_NOT_FOUND", ERROR_FILE_NOT_FOUND},
    {"ERROR_PATH_NOT_FOUND", ERROR_PATH_NOT_FOUND},
    {"ERROR_TOO_MANY_OPEN_FILES", ERROR_TOO_MANY_OPEN_FILES},
    {"ERROR_ACCESS_DENIED", ERROR_ACCESS_DENIED},
    {"ERROR_SHARING_VIOLATION", ERROR_SHARING_VIOLATION},
    {"ERROR_DISK_FULL", ERROR_DISK_FULL},
    {"ERROR_WRITE_PROTECT", ERROR_WRITE_PROTECT},
    {"ERROR_NOT_READY", ERROR_NOT_READY},
    {"ERROR_IO_DEVICE", ERROR_IO_DEVICE},
    {"ERROR_NO_DATA", ERROR_NO_DATA},
    {"ERROR_INSUFFICIENT_BUFFER", ERROR_INSUFFICIENT_BUFFER},
};

}  // namespace

int ErrorByName(std::string_view name) {
  for (const Named& e : kErrors) {
    if (name == e.name) return static_cast<int>(e.value);
  }
  // Zero is ERROR_SUCCESS, which the table does not hold, so it cannot be mistaken for a listed
  // error.
  return 0;
}

const char* ErrorName(int err) {
  for (const Named& e : kErrors) {
    if (static_cast<DWORD>(err) == e.value) return e.name;
  }
  return "?";
}

int SignalByName(std::string_view) { return 0; }

}  // namespace faulttool
