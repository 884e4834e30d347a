// The console's keys on Windows: ReadConsoleInputW gives key events, and
// each maps to its DOS keys at once (keyevents.h), so a lone Esc is a key
// without any wait. A resize of the window comes among the same events and
// is noted as a change of the device (terminal_change.h).
#include "rtl/console/console_keys.h"

#include <windows.h>

#include <array>
#include <cstddef>

#include "rtl/console/terminal_change.h"
#include "rtl/console/console_device.h"
#include "rtl/ctrlbreak.h"
#include "rtl/win32/breakevent.h"
#include "rtl/win32/console/keyevents.h"
#include "rtl/win32/handles.h"
#include "rtl/win32/sys.h"

namespace rtl::console {
namespace {

int inputFd = device::kStandardInput;
HANDLE input = INVALID_HANDLE_VALUE;
// A console input that can no longer be waited on: its end, never a hang.
bool inputBroken = false;

// Keys read from the console and not taken yet; the events are read in
// batches while the queue has room for a batch of plain keys, and keys
// beyond its end (a key held very long) are dropped.
constexpr std::size_t kBatch = 16;
std::array<Key, 128> queue{};
std::size_t head = 0;
std::size_t count = 0;

void Queue(const win32::EventKeys& keys) {
  for (std::size_t i = 0; i < keys.count && count < queue.size(); ++i) {
    queue[(head + count) % queue.size()] = keys.keys[i];
    ++count;
  }
}

bool Pop(Key& key) {
  if (count == 0) return false;
  key = queue[head];
  head = (head + 1) % queue.size();
  --count;
  return true;
}

// Takes the console's waiting events: keys into the queue, a resize of the
// window noted as a change of the device.
void TakeConsoleEvents() {
  while (count + kBatch <= queue.size()) {
    DWORD waiting = 0;
    if (!sys::GetNumberOfConsoleInputEvents(input, &waiting) || waiting == 0) break;
    std::array<INPUT_RECORD, kBatch> records{};
    DWORD got = 0;
    if (!sys::ReadConsoleInputW(input, records.data(), static_cast<DWORD>(records.size()), &got)) {
      break;
    }
    for (DWORD i = 0; i < got; ++i) {
      if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) NoteTerminalChange();
      if (records[i].EventType == KEY_EVENT) Queue(win32::KeysOfEvent(records[i].Event.KeyEvent));
    }
  }
}

}  // namespace

void StartConsoleKeys(int fd) {
  inputFd = fd;
  input = win32::StdHandle(fd);
  inputBroken = false;
  head = count = 0;
}

// A resize counts once its burst of events is over; until then the wait
// goes on, for the keys and for the rest of the burst.
KeyRead NextConsoleKey(Key& key) {
  for (;;) {
    if (Pop(key)) return KeyRead::Got;
    if (BreakPending) return KeyRead::Break;
    if (inputBroken) return KeyRead::End;
    DWORD limit = INFINITE;
    if (TerminalChangePending()) {
      const int left = TerminalChangeSettlesInMs();
      if (left == 0) return KeyRead::TerminalChanged;
      limit = static_cast<DWORD>(left);
    }
    const HANDLE waitFor[2] = {input, win32::BreakEvent()};
    const DWORD got = ::WaitForMultipleObjects(2, waitFor, FALSE, limit);
    if (got == WAIT_FAILED) {
      inputBroken = true;
      continue;
    }
    if (got != WAIT_OBJECT_0) continue;  // the burst's time, or a Ctrl-C: the loop sees it
    TakeConsoleEvents();
  }
}

bool ConsoleKeyWaiting() { return count > 0; }

void DiscardConsoleKeys() {
  head = count = 0;
  device::DiscardTypedKeys(inputFd);
}

}  // namespace rtl::console
