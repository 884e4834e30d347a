// The call counts, the injected fault and the signal of the fault seam,
// the same on both systems; each side's wrappers ask FaultStrikes.
#include "rtl/sys.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>

#include "rtl/sys_system.h"

namespace rtl::sys {
namespace {

constexpr std::size_t kOps = static_cast<std::size_t>(Op::Count);

std::array<long, kOps> calls{};

// A fault or a signal set for the call of op whose count is `at`.
struct Armed {
  bool armed = false;
  Op op = Op::Open;
  long at = 0;
  int value = 0;  // the error, or the signal

  bool Due(Op called, long n) const { return armed && op == called && at == n; }
};
Armed fault;
Armed signalAt;
bool fired = false;
int writeDelayMs = 0;

Armed ArmAt(Op op, long k, int value) {
  return Armed{true, op, calls[static_cast<std::size_t>(op)] + k, value};
}

}  // namespace

const char* OpName(Op op) {
  switch (op) {
    case Op::Open: return "open";
    case Op::Read: return "read";
    case Op::Write: return "write";
    case Op::Fsync: return "fsync";
    case Op::DirFsync: return "dirfsync";
    case Op::Close: return "close";
    case Op::Rename: return "rename";
    case Op::Unlink: return "unlink";
    case Op::Search: return "search";
    case Op::LockCreate: return "lockcreate";
    case Op::Attr: return "attr";
    case Op::ReadLink: return "readlink";
    case Op::Xattr: return "xattr";
    case Op::Truncate: return "truncate";
    case Op::Lock: return "lock";
    case Op::Watch: return "watch";
    case Op::Console: return "console";
    case Op::Count: break;
  }
  return "?";
}

void InjectFault(Op op, long k, int err) {
  if (op == Op::Count || k < 1) return;
  fault = ArmAt(op, k, err);
  fired = false;
}

void InjectSignal(Op op, long k, int sig) {
  if (op == Op::Count || k < 1) return;
  signalAt = ArmAt(op, k, sig);
}

void ClearFaults() {
  fault = Armed{};
  signalAt = Armed{};
  fired = false;
  calls.fill(0);
}

bool FaultFired() { return fired; }

long CallCount(Op op) {
  if (op == Op::Count) return 0;
  return calls[static_cast<std::size_t>(op)];
}

void SetWriteDelayMs(int ms) { writeDelayMs = ms; }

int WriteDelayMs() { return writeDelayMs; }

bool FaultStrikes(Op op, int& err) {
  const long n = ++calls[static_cast<std::size_t>(op)];
  if (signalAt.Due(op, n)) {
    signalAt.armed = false;
    const int saved = errno;
    std::raise(signalAt.value);
    errno = saved;
  }
  if (!fault.Due(op, n)) return false;
  fault.armed = false;
  fired = true;
  err = fault.value;
  return true;
}

}  // namespace rtl::sys
