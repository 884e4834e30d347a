// Output that never sits in a blocked write, on Windows. A write to a pipe
// whose reader stopped reading blocks in WriteFile; the Ctrl-C handler
// cancels it (CancelSynchronousIo, see breakevent.h), and after a Ctrl-C a
// timer cancels any later blocked write once the grace is spent, so the
// ending run's output has kBreakGraceMs in all, as on Linux.
#include "rtl/stdout_text.h"

#include <windows.h>

#include "rtl/ctrlbreak.h"
#include "rtl/monotonic.h"
#include "rtl/win32/doserror.h"
#include "rtl/win32/handles.h"
#include "rtl/win32/sys.h"

namespace rtl {
namespace {

using win32::StdHandle;

volatile LONG neverWait = 0;
// When the first write after a Ctrl-C began.
bool graceStarted = false;
std::int64_t graceStartMs = 0;

// Milliseconds of the grace that are left; 0 when it is spent.
DWORD GraceLeft() {
  const std::int64_t now = MonotonicMs();
  if (!graceStarted) {
    graceStarted = true;
    graceStartMs = now;
  }
  const std::int64_t spent = now - graceStartMs;
  return spent >= kBreakGraceMs ? 0 : static_cast<DWORD>(kBreakGraceMs - spent);
}

// Cancels the writing thread's blocked write when the timer fires.
void CALLBACK CancelWrite(PVOID thread, BOOLEAN) { ::CancelSynchronousIo(static_cast<HANDLE>(thread)); }

// One WriteFile, cancelled after `limit` ms unless it is INFINITE.
bool WriteOnce(HANDLE out, const char* data, DWORD size, DWORD limit, DWORD& written) {
  HANDLE timer = nullptr;
  HANDLE self = nullptr;
  if (limit != INFINITE) {
    ::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(), &self, 0,
                      FALSE, DUPLICATE_SAME_ACCESS);
    ::CreateTimerQueueTimer(&timer, nullptr, CancelWrite, self, limit, 0, WT_EXECUTEONLYONCE);
  }
  const bool ok = sys::WriteStandardStream(out, data, size, &written) != 0;
  const DWORD err = ::GetLastError();
  if (timer != nullptr) ::DeleteTimerQueueTimer(nullptr, timer, INVALID_HANDLE_VALUE);
  if (self != nullptr) ::CloseHandle(self);
  ::SetLastError(err);
  return ok;
}

}  // namespace

dos::DosCode WriteOutput(int fd, const char* data, std::size_t count) {
  const HANDLE out = StdHandle(fd);
  const bool pipe = sys::GetFileType(out) == FILE_TYPE_PIPE;
  while (count > 0) {
    // A console or a disk file takes the bytes at once; only a pipe can
    // keep a write waiting for its reader.
    DWORD limit = INFINITE;
    if (pipe && neverWait != 0) return dos::kOk;
    if (pipe && BreakPressed) {
      limit = GraceLeft();
      if (limit == 0) return dos::kOk;  // the grace is spent: the rest is dropped
    }
    DWORD n = 0;
    const DWORD size = static_cast<DWORD>(count > 0x10000 ? 0x10000 : count);
    if (!WriteOnce(out, data, size, limit, n)) {
      const DWORD err = ::GetLastError();
      // A Ctrl-C or the spent grace cancelled it: the next round decides.
      if (err == ERROR_OPERATION_ABORTED) continue;
      return win32::DosErrorFromWin32(err, dos::Doing::Output);
    }
    if (n == 0) return dos::kDeviceWriteFault;
    data += n;
    count -= n;
  }
  return dos::kOk;
}

// The standard handles are written as they are: there is no route to keep.
void KeepOutputRoute(int, bool) {}

void OutputNeverWaits() { neverWait = 1; }

void WriteStdout(std::string_view text) {
  const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
  WriteOutput(1, text.data(), text.size());
}

}  // namespace rtl
