// The queue of a directory's lock files on Windows: a mutex named after the
// directory's identity (its volume and file number, the same whichever path
// leads to it), in the session's namespace. The system hands a mutex to one
// waiter at a time, and one whose owner ends, however it ends, to the next
// waiter (as abandoned). Runs in other sessions get a mutex of their own
// and order themselves by the lock file alone, as every program did before.
#include "rtl/lock_queue.h"

#include <windows.h>

#include <cwchar>

#include "rtl/dospath.h"
#include "rtl/win32/breakevent.h"
#include "rtl/win32/handles.h"
#include "rtl/win32/sys.h"
#include "rtl/win32/widename.h"

namespace rtl {
namespace {

constexpr int kQueueNameMax = 64;

// The mutex's name for the directory; false when the directory cannot be
// looked at.
bool QueueName(const String& lockName, wchar_t (&name)[kQueueNameMax]) {
  const String dir(dos::DirectoryToOpen(lockName.view()));
  const HANDLE h = sys::OpenEntryInfoW(win32::WideName(dir).text, FILE_FLAG_BACKUP_SEMANTICS);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = ::GetFileInformationByHandle(h, &info) != 0;
  sys::CloseEntryInfo(h);
  if (!known) return false;
  std::swprintf(name, kQueueNameMax, L"Local\\korvconv-lock-queue-%08lx-%08lx%08lx",
                info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow);
  return true;
}

}  // namespace

QueuePlace JoinQueue(const String& lockName) {
  wchar_t name[kQueueNameMax];
  if (!QueueName(lockName, name)) return kNoPlace;
  const HANDLE queue = sys::CreateQueueMutexW(name);
  return queue == nullptr ? kNoPlace : win32::AdoptHandle(queue);
}

Turn TakeTurn(QueuePlace place, int ms) {
  const HANDLE queue = win32::SystemHandle(place);
  if (queue == INVALID_HANDLE_VALUE) return Turn::None;
  const HANDLE waitFor[2] = {queue, win32::BreakEvent()};
  const DWORD got = ::WaitForMultipleObjects(2, waitFor, FALSE, ms > 0 ? static_cast<DWORD>(ms) : 0);
  // An abandoned mutex is the turn of a run that ended while it had it.
  if (got == WAIT_OBJECT_0 || got == WAIT_ABANDONED_0) return Turn::Taken;
  if (got == WAIT_TIMEOUT || got == WAIT_OBJECT_0 + 1) return Turn::NotYet;
  return Turn::None;
}

void LeaveQueue(QueuePlace place) {
  if (place == kNoPlace) return;
  const HANDLE queue = win32::ReleaseHandle(place);
  if (queue == INVALID_HANDLE_VALUE) return;
  ::ReleaseMutex(queue);  // refused, and nothing to hand on, when the run has not the turn
  ::CloseHandle(queue);
}

}  // namespace rtl
