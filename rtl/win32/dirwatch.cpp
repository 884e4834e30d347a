// Sleeping until the lock file changes, on Windows: ReadDirectoryChangesW on
// the lock file's directory reports each name created, deleted or renamed,
// and only those of the watched name end the sleep; other files coming and
// going beside it are read and slept on. The file itself is never opened, so
// the watch cannot stand in the way of its holder deleting it or of the
// next holder renaming a file over it. The system queues the changes
// between two reads, so none is lost while the next read is being made.
#include "rtl/dirwatch.h"

#include <windows.h>

#include <array>
#include <cwctype>
#include <string_view>

#include "rtl/ctrlbreak.h"
#include "rtl/dirwatch_system.h"
#include "rtl/dosfile.h"
#include "rtl/dospath.h"
#include "rtl/monotonic.h"
#include "rtl/win32/breakevent.h"
#include "rtl/win32/widename.h"
#include "rtl/win32/sys.h"

namespace rtl {
namespace {

struct Watch {
  HANDLE dir = INVALID_HANDLE_VALUE;
  HANDLE done = nullptr;  // the event of the read in flight
  OVERLAPPED read{};
  bool reading = false;
  wchar_t name[win32::kWideNameMax] = {};  // the watched file's last component
  alignas(DWORD) std::array<unsigned char, 8192> events{};
};
Watch watch;

void DropWatch() {
  if (watch.dir == INVALID_HANDLE_VALUE) return;
  if (watch.reading) {
    ::CancelIoEx(watch.dir, &watch.read);
    DWORD ignored = 0;
    ::GetOverlappedResult(watch.dir, &watch.read, &ignored, TRUE);
  }
  sys::CloseDirectoryWatch(watch.dir);
  watch.dir = INVALID_HANDLE_VALUE;
  watch.reading = false;
}

bool StartRead() {
  watch.read = OVERLAPPED{};
  watch.read.hEvent = watch.done;
  watch.reading = sys::ReadDirectoryChangesW(watch.dir, watch.events.data(),
                                             static_cast<DWORD>(watch.events.size()),
                                             FILE_NOTIFY_CHANGE_FILE_NAME, &watch.read) != 0;
  return watch.reading;
}

bool SameName(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::towupper(a[i]) != std::towupper(b[i])) return false;
  }
  return true;
}

// What the events of one finished read say about the watched name: it lost
// its name when it was deleted or renamed away, or another file took it.
Woken Weigh(DWORD bytes) {
  if (bytes == 0) return Woken::NameChanged;  // too many changes: they were dropped
  Woken seen = Woken::TimeUp;
  for (std::size_t at = 0; at < bytes;) {
    const auto* event = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(watch.events.data() + at);
    const std::wstring_view changed(event->FileName, event->FileNameLength / sizeof(wchar_t));
    if (SameName(changed, watch.name) && event->Action != FILE_ACTION_MODIFIED) {
      seen = Woken::NameGone;
    }
    if (event->NextEntryOffset == 0) break;
    at += event->NextEntryOffset;
  }
  return seen;
}

}  // namespace

bool dirwatch::Watching() {
  return available && watch.dir != INVALID_HANDLE_VALUE && watch.reading;
}

// Ends for the watched name only; others' changes are read and slept on.
Woken dirwatch::WaitForWatchedFile(int ms) {
  const std::int64_t deadline = MonotonicMs() + (ms < 0 ? 0 : ms);
  for (;;) {
    const std::int64_t now = MonotonicMs();
    if (now >= deadline || BreakPending) return Woken::TimeUp;
    const HANDLE waitFor[2] = {watch.done, win32::BreakEvent()};
    const DWORD got =
        ::WaitForMultipleObjects(2, waitFor, FALSE, static_cast<DWORD>(deadline - now));
    if (got != WAIT_OBJECT_0) return Woken::TimeUp;  // the time, a Ctrl-C or a failed wait
    DWORD bytes = 0;
    const bool read = ::GetOverlappedResult(watch.dir, &watch.read, &bytes, FALSE) != 0;
    watch.reading = false;
    const Woken seen = read ? Weigh(bytes) : Woken::NameChanged;
    if (!StartRead()) {
      DropWatch();
      return Woken::NameChanged;  // the watch is lost: look again
    }
    if (seen != Woken::TimeUp) return seen;
  }
}

bool WatchEntry(const String& name) {
  if (!dirwatch::available) return false;
  DropWatch();
  const String resolved = dos::ResolveName(name);
  const std::string_view whole = resolved.view();
  const String dir(dos::DirectoryToOpen(whole));
  const win32::WideName base(whole.substr(dos::LastComponentStart(whole)));
  std::wstring_view(base.text).copy(watch.name, win32::kWideNameMax - 1);
  watch.name[std::wstring_view(base.text).size()] = L'\0';
  if (watch.done == nullptr) watch.done = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  watch.dir = sys::OpenDirectoryWatchW(win32::WideName(dir).text);
  if (watch.dir == INVALID_HANDLE_VALUE || watch.done == nullptr || !StartRead()) {
    DropWatch();
    return false;
  }
  // The watch first, the look then: a going in between still ends the sleep.
  const DWORD attributes = sys::GetFileAttributesW(win32::WideName(resolved).text);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    DropWatch();
    return false;
  }
  return true;
}

}  // namespace rtl
