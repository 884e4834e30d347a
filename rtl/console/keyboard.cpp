#include "rtl/console/keyboard.h"

#include <array>
#include <cstddef>

#include "rtl/console/console_keys.h"
#include "rtl/console/console_device.h"

namespace rtl::console {
namespace {

int inputFd = device::kStandardInput;
bool fromTerminal = false;
bool atEnd = false;

// Bytes of a pipe read but not yet taken as keys.
std::array<unsigned char, 256> piped{};
std::size_t pipedPos = 0;
std::size_t pipedLen = 0;
bool afterCr = false;  // an LF right after a CR belongs to the same Enter
unsigned char heldScan = 0;
bool scanHeld = false;

bool TakePiped(Key& key) {
  while (pipedPos < pipedLen) {
    const unsigned char byte = piped[pipedPos++];
    const bool lfOfCrLf = afterCr && byte == '\n';
    afterCr = byte == '\r';
    if (lfOfCrLf) continue;
    key = Key{(byte == '\n' || byte == '\r') ? kEnter : byte, 0, false};
    return true;
  }
  return false;
}

void ReadMorePiped() {
  const long n = device::ReadSome(inputFd, piped.data(), piped.size());
  if (n < 0) return;
  if (n == 0) {
    atEnd = true;
    return;
  }
  pipedPos = 0;
  pipedLen = static_cast<std::size_t>(n);
}

KeyRead NextPipedKey(Key& key) {
  for (;;) {
    if (TakePiped(key)) return KeyRead::Got;
    if (atEnd) return KeyRead::End;
    switch (device::WaitForInput(inputFd, -1)) {
      case device::Wait::Break: return KeyRead::Break;
      case device::Wait::TimedOut: break;
      case device::Wait::Ready: ReadMorePiped(); break;
      case device::Wait::TerminalChanged: return KeyRead::TerminalChanged;
    }
  }
}

}  // namespace

void KeyboardStart(int fd, bool terminal) {
  inputFd = fd;
  fromTerminal = terminal;
  atEnd = false;
  pipedPos = 0;
  pipedLen = 0;
  afterCr = false;
  scanHeld = false;
  if (terminal) StartConsoleKeys(fd);
}

KeyRead NextKey(Key& key) { return fromTerminal ? NextConsoleKey(key) : NextPipedKey(key); }

bool KeyWaiting() {
  if (fromTerminal) return ConsoleKeyWaiting();
  std::size_t pos = pipedPos;
  if (pos < pipedLen && afterCr && piped[pos] == '\n') ++pos;  // no key of its own
  return pos < pipedLen;
}

void DiscardKeys() {
  scanHeld = false;
  pipedPos = 0;
  pipedLen = 0;
  if (fromTerminal) {
    DiscardConsoleKeys();
  } else {
    device::DiscardTypedKeys(inputFd);
  }
}

void HoldScan(unsigned char scan) {
  heldScan = scan;
  scanHeld = true;
}

bool TakeHeldScan(unsigned char& scan) {
  if (!scanHeld) return false;
  scanHeld = false;
  scan = heldScan;
  return true;
}

}  // namespace rtl::console
