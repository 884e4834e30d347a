// Sleeping until a directory changes, on Windows: a change notification of
// each watched directory for names created, deleted or renamed.
#include "rtl/dirwatch.h"

#include <windows.h>

#include <array>
#include <string_view>

#include "rtl/ctrlbreak.h"
#include "rtl/dosname.h"
#include "rtl/ticks.h"
#include "rtl/win32/breakevent.h"
#include "rtl/win32/widename.h"

namespace rtl {
namespace {

bool watchAvailable = true;
// One slot is kept for the Ctrl-Break event.
constexpr std::size_t kMaxWatches = MAXIMUM_WAIT_OBJECTS - 1;
std::array<HANDLE, kMaxWatches> watches{};
std::size_t watchCount = 0;

bool Watching() { return watchAvailable && watchCount > 0; }

}  // namespace

bool WatchDirectoryOf(const String& name) {
  if (!watchAvailable || watchCount == kMaxWatches) return false;
  const std::string_view whole = name.view();
  const std::size_t start = dos::LastComponentStart(whole);
  const String dir(start == 0 ? std::string_view(".") : whole.substr(0, start));
  const HANDLE h = ::FindFirstChangeNotificationW(win32::WideName(dir).text, FALSE,
                                                  FILE_NOTIFY_CHANGE_FILE_NAME);
  if (h == INVALID_HANDLE_VALUE) return false;
  // A new notification knows of no change yet; the older ones forget theirs.
  for (std::size_t i = 0; i < watchCount; ++i) {
    while (::WaitForSingleObject(watches[i], 0) == WAIT_OBJECT_0) {
      if (!::FindNextChangeNotification(watches[i])) break;
    }
  }
  watches[watchCount++] = h;
  return true;
}

void SleepUntilChange(int ms) {
  if (!Watching()) {
    SleepMs(ms);
    return;
  }
  if (BreakPending) return;
  std::array<HANDLE, MAXIMUM_WAIT_OBJECTS> waitFor{};
  for (std::size_t i = 0; i < watchCount; ++i) waitFor[i] = watches[i];
  waitFor[watchCount] = win32::BreakEvent();
  const DWORD got = ::WaitForMultipleObjects(static_cast<DWORD>(watchCount + 1), waitFor.data(),
                                             FALSE, ms < 0 ? 0 : static_cast<DWORD>(ms));
  if (got >= WAIT_OBJECT_0 && got < WAIT_OBJECT_0 + watchCount) {
    ::FindNextChangeNotification(watches[got - WAIT_OBJECT_0]);
  }
}

void SetDirWatchForTest(bool available) { watchAvailable = available; }

}  // namespace rtl
