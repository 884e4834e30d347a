// The errno values and signals korvconv-fault's settings name on POSIX.
#include <cerrno>
#include <csignal>

#include "tests/fault/fault_setting.h"

namespace faulttool {
namespace {

struct Named {
  const char* name;
  int value;
};

// ErrorName returns the first entry with a matching value, so order matters if two names share
// one. Where EWOULDBLOCK equals EAGAIN, as on Linux, EAGAIN is reported as "EWOULDBLOCK".
constexpr Named kErrnos[] = {
    {"ENOENT", ENOENT}, {"EACCES", EACCES}, {"EMFILE", EMFILE}, {"ENOSPC", ENOSPC},
    {"EROFS", EROFS},   {"EIO", EIO},       {"EPERM", EPERM},   {"EDQUOT", EDQUOT},
    {"ENOTSUP", ENOTSUP}, {"ENOSYS", ENOSYS}, {"EINVAL", EINVAL}, {"EFBIG", EFBIG},
    {"EBUSY", EBUSY},   {"EXDEV", EXDEV},   {"ENOLCK", ENOLCK}, {"EWOULDBLOCK", EWOULDBLOCK},
};

constexpr Named kSignals[] = {{"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGINT", SIGINT},
                              {"SIGKILL", SIGKILL}, {"SIGSTOP", SIGSTOP}};

}  // namespace

// Matching is exact and case-sensitive: "EIO" gives EIO, "eio" gives 0. Errno values are positive,
// so 0 can only mean an unknown name.
int ErrorByName(std::string_view name) {
  for (const Named& e : kErrnos) {
    if (name == e.name) return e.value;
  }
  return 0;
}

// Never null; the result is a string literal that the caller must not free.
const char* ErrorName(int err) {
  for (const Named& e : kErrnos) {
    if (err == e.value) return e.name;
  }
  return "?";
}

int SignalByName(std::string_view name) {
  for (const Named& s : kSignals) {
    if (name == s.name) return s.value;
  }
  return 0;
}

}  // namespace faulttool
